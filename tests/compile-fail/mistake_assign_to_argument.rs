// Assigning to an argument not declared `mut`
use tamblet::tamblet;

#[tamblet]
pub trait Step {
    async fn next(&self, n: u8) -> u8;
}

pub struct S;

#[tamblet]
impl Step for S {
    async fn next(&self, n: u8) -> u8 {
        n += 1;
        //~^ ERROR 9 cannot assign twice to immutable variable `n`: cannot assign twice to immutable variable
        n
    }
}
