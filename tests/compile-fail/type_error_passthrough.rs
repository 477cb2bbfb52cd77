// The item passes through the core: a type error inside it must still be
// reported at the user's own tokens.
use tamblet::tamblet;

#[tamblet]
pub trait Store {
    fn get(&self) -> u8 {
        "not a number" //~ ERROR 9 mismatched types: expected `u8`, found `&str`
    }
}
