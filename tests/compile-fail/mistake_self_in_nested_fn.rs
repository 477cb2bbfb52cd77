// `self` used in a function nested in the body
use tamblet::tamblet;

#[tamblet]
pub trait Store {
    async fn get(&self) -> u8;
}

pub struct Mem {
    v: u8,
}

#[tamblet]
impl Store for Mem {
    async fn get(&self) -> u8 {
        fn inner() -> u8 {
            self.v //~ ERROR 13 can't capture dynamic environment in a fn item
        }
        inner()
    }
}
