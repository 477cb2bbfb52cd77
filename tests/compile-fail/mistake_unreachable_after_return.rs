// Code after a `return` (a lint, denied)
#![deny(unreachable_code)]
use tamblet::tamblet;

#[tamblet]
pub trait Store {
    async fn get(&self) -> u8;
}

pub struct Mem;

#[tamblet]
impl Store for Mem {
    async fn get(&self) -> u8 {
        return 1;
        2 //~ ERROR 9 unreachable expression: unreachable expression
    }
}
