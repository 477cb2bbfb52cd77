// An argument that the body never uses (a lint, denied)
#![deny(unused_variables)]
use tamblet::tamblet;

#[tamblet]
pub trait Store {
    async fn put(&self, key: String, value: u8);
}

pub struct Mem;

#[tamblet]
impl Store for Mem {
    async fn put(&self, key: String, value: u8) {
    //~^ ERROR 25 unused variable: `key`: help: if this is intentional, prefix it with an underscore: `_key`
        let _ = value;
    }
}
