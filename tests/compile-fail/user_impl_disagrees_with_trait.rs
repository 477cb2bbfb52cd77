// An impl that does not match its trait: written without the attribute, with
// a plain `fn` for an `async fn`, or with the other `?Send` choice than the
// trait. The compiler rejects the method.
use tamblet::tamblet;

#[tamblet]
pub trait Store {
    async fn get(&self, key: &str) -> u8;
}

pub struct Plain;

impl Store for Plain {
    async fn get(&self, key: &str) -> u8 { //~ ERROR 17 lifetime parameters or bounds on method `get` do not match the trait declaration: lifetimes do not match method in trait
        key.len() as u8
    }
}

pub struct Direct;

#[tamblet]
impl Store for Direct {
    fn get(&self, key: &str) -> u8 { //~ ERROR 11 lifetime parameters or bounds on method `get` do not match the trait declaration: lifetimes do not match method in trait
        key.len() as u8
    }
}

pub struct Local;

#[tamblet(?Send)]
impl Store for Local {
    async fn get(&self, _key: &str) -> u8 {
    //~^ ERROR 5 method `get` has an incompatible type for trait: expected trait `Future<Output = u8> + Send`, found trait `Future<Output = u8>`
        1
    }
}

#[tamblet(?Send)]
pub trait Journal {
    async fn append(&self, line: String);
}

#[tamblet]
impl Journal for Plain {
    async fn append(&self, _line: String) {}
    //~^ ERROR 5 method `append` has an incompatible type for trait: expected trait `Future<Output = ()>`, found trait `Future<Output = ()> + Send`
}
