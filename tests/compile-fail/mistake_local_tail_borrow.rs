// A `?Send` body whose value borrows a local (`rc.borrow().len()`)
use std::cell::RefCell;
use tamblet::tamblet;

#[tamblet(?Send)]
pub trait Count {
    async fn count(&self) -> usize;
}

pub struct Mem;

#[tamblet(?Send)]
impl Count for Mem {
    async fn count(&self) -> usize {
        let rc = RefCell::new(vec![1, 2]);
        rc.borrow().len() //~ ERROR 9 `rc` does not live long enough: borrowed value does not live long enough
    }
}
