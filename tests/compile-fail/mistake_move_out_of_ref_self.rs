// Moving a field out of `&self`
use tamblet::tamblet;

#[tamblet]
pub trait Named {
    async fn name(&self) -> String;
}

pub struct P {
    name: String,
}

#[tamblet]
impl Named for P {
    async fn name(&self) -> String {
        self.name
        //~^ ERROR 9 cannot move out of a shared reference: move occurs because value has type `String`, which does not implement the `Copy` trait
    }
}
