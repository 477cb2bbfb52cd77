// Returning a reference to a local. Written with `return`, the error stands
// at the user's `return` expression. As the body's value, the future returns
// the binding the rewriting generates, so the compiler's message is the one
// for a value that references a local (a plain `async fn` says "reference to
// local variable"); it stands at the user's `&local`, as in a plain `async fn`.
use tamblet::tamblet;

#[tamblet]
pub trait Names {
    async fn explicit(&self) -> &str;
    async fn tail(&self) -> &str;
}

pub struct Mem;

#[tamblet]
impl Names for Mem {
    async fn explicit(&self) -> &str {
        let local = String::from("x");
        return &local; //~ ERROR 16 cannot return reference to local variable `local`: returns a reference to data owned by the current function
    }
    async fn tail(&self) -> &str {
        let local = String::from("x");
        &local //~ ERROR 9 cannot return value referencing local variable `local`: returns a value referencing data owned by the current function
        //~^ LABEL 9 `local` is borrowed here
    }
}
