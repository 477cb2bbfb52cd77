// Inner attributes of the file, outer attributes on an item, a field, a
// parameter, a statement and an expression, and a doc comment.
#![allow(dead_code)]
/// Documented.
#[derive(Debug)]
#[cfg_attr(test, derive(Clone))]
struct S { #[serde(skip)] a: u8 }
fn f(#[cfg(x)] a: u8) {
    #[allow(unused)]
    let b = #[inline] || a;
}
