// `..` cannot be a whole argument's pattern: the item grammar says so at the
// `..`, in an impl as in a bodiless trait method.
use tamblet::tamblet;

#[tamblet]
pub trait Store {
    async fn put(&self, ..: u8);
    //~^ ERROR 25 `..` patterns are not allowed in function arguments
}

pub struct Memory;

#[tamblet]
impl Store for Memory {
    async fn put(&self, &..: &u8) {}
    //~^ ERROR 26 `..` patterns are not allowed in function arguments
}

fn main() {}
