// A type error inside a rewritten body is reported at the user's own tokens,
// not at the attribute.
use tamblet::tamblet;

#[tamblet]
pub trait Store {
    async fn get(&self, key: &str) -> u8;
}

pub struct Mem;

#[tamblet]
impl Store for Mem {
    async fn get(&self, key: &str) -> u8 {
        let len: u8 = key.len(); //~ ERROR 23 mismatched types: expected `u8`, found `usize`
        len
    }
}

#[tamblet]
pub trait Defaulted {
    async fn name(&self) -> String {
        42 //~ ERROR 9 mismatched types: expected `String`, found integer
    }
}
