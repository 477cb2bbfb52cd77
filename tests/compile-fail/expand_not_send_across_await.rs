// A `Send` trait's future may not hold a non-`Send` value across an await;
// the error names `Send` and points at the method's `async`.
use std::rc::Rc;
use tamblet::tamblet;

async fn tick() {}

#[tamblet]
pub trait Job {
    async fn run(&self) -> usize;
}

pub struct Counter;

#[tamblet]
impl Job for Counter {
    async fn run(&self) -> usize { //~ ERROR 5 future cannot be sent between threads safely: future created by async block is not `Send`
        let shared = Rc::new(1);
        tick().await;
        *shared
    }
}
