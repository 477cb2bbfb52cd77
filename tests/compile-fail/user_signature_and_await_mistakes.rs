// An impl whose argument type differs from the trait's, an `.await` on a
// value that is not a future, and an argument type that is not `Send` in a
// `Send` trait: each is reported where the user wrote it, as for a plain
// `async fn`.
use std::rc::Rc;
use tamblet::tamblet;

#[tamblet]
pub trait Store {
    async fn get(&self, key: u8) -> u8;
    async fn shared(&self, value: Rc<u8>) -> u8;
    fn plain(&self) -> u8;
}

pub struct Mem;

#[tamblet]
impl Store for Mem {
    async fn get(&self, key: u16) -> u8 { //~ ERROR 30 method `get` has an incompatible type for trait: expected `u8`, found `u16`
        key as u8 + self.plain().await //~ ERROR 34 `u8` is not a future: `u8` is not a future
    }
    async fn shared(&self, value: Rc<u8>) -> u8 { //~ ERROR 5 future cannot be sent between threads safely: future created by async block is not `Send`
        *value
    }
    fn plain(&self) -> u8 {
        1
    }
}
