// A body value of another type than an earlier `return`
use tamblet::tamblet;

#[tamblet]
pub trait Store {
    async fn get(&self, key: &str) -> u8;
}

pub struct Mem;

#[tamblet]
impl Store for Mem {
    async fn get(&self, key: &str) -> u8 { //~ NOTE 39 return type inferred to be `u8` here
        if key.is_empty() {
            return 0;
        }
        key.len() //~ ERROR 9 mismatched types: expected `u8`, found `usize`
    }
}
