// A lifetime the user names like one the rewriting adds (`'tamblet` for the
// future, `'life0`, `'life1`, … for elided ones) does not compile: the
// compiler reports the clash; the rewriting never takes the user's lifetime
// for its own.
use tamblet::tamblet;

#[tamblet]
pub trait Method {
    async fn future<'tamblet>(&'tamblet self, x: &'tamblet u8);
    //~^ ERROR 5 the name `'tamblet` is already used for a generic parameter in this item's generic parameters: already used
    async fn elided<'life0>(&self, x: &'life0 u8);
    //~^ ERROR 29 the name `'life0` is already used for a generic parameter in this item's generic parameters: already used
}

#[tamblet]
pub trait Outer<'tamblet> {
    async fn f(&self, x: &'tamblet u8);
    //~^ ERROR 5 lifetime name `'tamblet` shadows a lifetime name that is already in scope: lifetime `'tamblet` already in scope
}

#[tamblet]
pub trait OuterElided<'life0> {
    async fn f(&self, x: &'life0 u8);
    //~^ ERROR 16 lifetime name `'life0` shadows a lifetime name that is already in scope: lifetime `'life0` already in scope
}

fn main() {}
