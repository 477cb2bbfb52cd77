// An impl with the attribute for a trait without it: the trait's method is a
// native `async fn`, the impl's a boxed future with its own lifetimes.
use tamblet::tamblet;

pub trait Store {
    async fn get(&self, key: &str) -> u8;
}

pub struct Memory;

#[tamblet]
impl Store for Memory {
    async fn get(&self, key: &str) -> u8 { //~ ERROR 14 lifetime parameters or bounds on method `get` do not match the trait declaration: lifetimes do not match method in trait
        key.len() as u8
    }
}
