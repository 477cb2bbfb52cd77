// A method type parameter used without the bound it needs
use tamblet::tamblet;

#[tamblet]
pub trait Show {
    async fn show<T: Send>(&self, t: T) -> String;
}

pub struct S;

#[tamblet]
impl Show for S {
    async fn show<T: Send>(&self, t: T) -> String {
        t.to_string()
        //~^ ERROR 11 no method named `to_string` found for type parameter `T` in the current scope: method cannot be called on `T` due to unsatisfied trait bounds
    }
}
