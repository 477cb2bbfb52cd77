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
        let rc = RefCell::new(vec![1, 2]); //~ LABEL 13 binding `rc` declared here
        rc.borrow().len() //~ ERROR 9 `rc` does not live long enough: borrowed value does not live long enough
        //~^ LABEL 9 a temporary with access to the borrow is created here ...
    } //~ LABEL 5 `rc` dropped here while still borrowed
    //~^ LABEL 5 ... and the borrow might be used here, when that temporary is dropped and runs the destructor for type `Ref<'_, Vec<i32>>`
}
