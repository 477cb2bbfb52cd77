// A syntax error inside the item is reported by the item grammar at the
// offending token. (The compiler's parser reports this one too, and still
// hands the item over.)
use tamblet::tamblet;

#[tamblet]
pub trait Store {
    #![allow(dead_code)]
    pub impl X for Y {}
    //~^ ERROR 5 implementation is not supported in `trait`s or `impl`s
    //~^^ ERROR 9 expected one of: `fn`, `const`, `type`
}

fn main() {}
