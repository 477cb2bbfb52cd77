// Mistakes a plain `async fn` impl would be told about, reported at the same
// places: a body without a value, a value dropped by a `;`, a value in a
// method without a return type, an `if` without `else`, an unknown type, a
// method the trait does not have, and methods left out of an impl.
use tamblet::tamblet;

#[tamblet]
pub trait Store {
    async fn empty(&self) -> u8;
    async fn semi(&self) -> u8;
    async fn unit(&self);
    async fn partial(&self, x: bool) -> u8;
    async fn typo(&self, key: Strng) -> u8; //~ ERROR 31 cannot find type `Strng` in this scope
}

pub struct Mem;

#[tamblet]
impl Store for Mem {
    async fn empty(&self) -> u8 {} //~ ERROR 33 mismatched types: expected `u8`, found `()`
    async fn semi(&self) -> u8 { //~ ERROR 32 mismatched types: expected `u8`, found `()`
        1;
    }
    async fn unit(&self) {
        1 //~ ERROR 9 mismatched types: expected `()`, found integer
    }
    async fn partial(&self, x: bool) -> u8 {
        if x { //~ ERROR 9 `if` may be missing an `else` clause: expected `u8`, found `()`
            return 1;
        }
    }
    async fn typo(&self, _key: Strng) -> u8 { //~ ERROR 32 cannot find type `Strng` in this scope
        1
    }
    async fn extra(&self) {} //~ ERROR 5 method `extra` is not a member of trait `Store`: not a member of trait `Store`
}

pub struct Other;

#[tamblet]
impl Store for Other { //~ ERROR 1 not all trait items implemented, missing: `semi`, `unit`, `partial`, `typo`: missing `semi`, `unit`, `partial`, `typo` in implementation
    async fn empty(&self) -> u8 {
        1
    }
}
