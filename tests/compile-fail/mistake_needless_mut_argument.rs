// An argument declared `mut` but never changed (a lint, denied)
#![deny(unused_mut)]
use tamblet::tamblet;

#[tamblet]
pub trait Store {
    async fn put(&self, value: u8) -> u8;
}

pub struct Mem;

#[tamblet]
impl Store for Mem {
    async fn put(&self, mut value: u8) -> u8 { //~ ERROR 25 variable does not need to be mutable
        value
    }
}
