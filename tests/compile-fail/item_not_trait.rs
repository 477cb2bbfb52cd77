// Only trait definitions and trait impls are accepted; the error stands at
// the first keyword after the attributes.
use tamblet::tamblet;

#[tamblet]
#[derive(Clone)]
struct S; //~ ERROR 1 expected one of: `unsafe`, `pub`, `trait`, `impl`

#[tamblet]
unsafe fn f() {} //~ ERROR 8 expected one of: `pub`, `trait`, `impl`

fn main() {}
