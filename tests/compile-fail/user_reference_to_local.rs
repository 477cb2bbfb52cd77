// Returning a reference to a local. Written with `return`, the error stands
// at the user's `return` expression. As the body's value, it stands at the
// attribute: the future's result is the binding the rewriting generates
// (call-site tokens), so the compiler blames that binding rather than the
// user's `&local` (a plain `async fn` reports it at `&local`).
use tamblet::tamblet;

#[tamblet]
pub trait Names {
    async fn explicit(&self) -> &str;
    async fn tail(&self) -> &str;
}

pub struct Mem;

#[tamblet] //~ ERROR 1 cannot return value referencing local variable `local`: returns a value referencing data owned by the current function
impl Names for Mem {
    async fn explicit(&self) -> &str {
        let local = String::from("x");
        return &local; //~ ERROR 16 cannot return reference to local variable `local`: returns a reference to data owned by the current function
    }
    async fn tail(&self) -> &str {
        let local = String::from("x");
        &local
    }
}
