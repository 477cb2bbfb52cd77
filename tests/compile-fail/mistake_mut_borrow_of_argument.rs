// Borrowing an argument not declared `mut` mutably
use tamblet::tamblet;

#[tamblet]
pub trait Fill {
    async fn fill(&self, v: Vec<u8>) -> Vec<u8>;
}

pub struct S;

#[tamblet]
impl Fill for S {
    async fn fill(&self, v: Vec<u8>) -> Vec<u8> {
        v.push(1);
        //~^ ERROR 9 cannot borrow `v` as mutable, as it is not declared as mutable: cannot borrow as mutable
        v
    }
}
