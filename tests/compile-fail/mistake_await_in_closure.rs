// `.await` inside a closure that is not `async`
use tamblet::tamblet;

async fn one() -> u8 {
    1
}

#[tamblet]
pub trait Store {
    async fn get(&self) -> u8;
}

pub struct Mem;

#[tamblet]
impl Store for Mem {
    async fn get(&self) -> u8 {
        let f = || one().await;
        //~^ ERROR 26 `await` is only allowed inside `async` functions and blocks: only allowed inside `async` functions and blocks
        f()
    }
}
