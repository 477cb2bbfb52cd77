// A `Send` trait's futures borrow `&self`, so a type that is not `Sync`
// cannot implement its async methods (reported at each method's `async`),
// and cannot call a default method, which needs `Self: Sync` (reported at
// the call, also through a trait object without `+ Sync`).
use std::cell::Cell;
use tamblet::tamblet;

#[tamblet]
pub trait Counter {
    async fn add(&self, n: u8) -> u8;
    fn name(&self) -> String;
    async fn greeting(&self) -> String { //~ NOTE 24 required by a bound in `Counter::greeting`
        format!("hello {}", self.name()) //~^ NOTE 24 required by a bound in `Counter::greeting`
    }
}

pub struct Local(Cell<u8>); //~ NOTE 12 required because it appears within the type `Local`

#[tamblet]
impl Counter for Local {
    async fn add(&self, n: u8) -> u8 { //~ ERROR 5 future cannot be sent between threads safely: future created by async block is not `Send`
        self.0.set(self.0.get() + n); //~^ NOTE 19 captured value is not `Send` because `&` references cannot be sent unless their referent is `Sync`
        self.0.get()
    }
    fn name(&self) -> String {
        self.0.get().to_string()
    }
}

pub fn greet(local: &Local) {
    let _future = local.greeting(); //~ ERROR 25 `Cell<u8>` cannot be shared between threads safely: `Cell<u8>` cannot be shared between threads safely
}

pub fn greet_dyn(counter: &dyn Counter) {
    let _future = counter.greeting(); //~ ERROR 27 `dyn Counter` cannot be shared between threads safely: `dyn Counter` cannot be shared between threads safely
}
