// The grammar is strict: a trailing comma is a leftover, and it gets the same
// fixed message at the attribute, not an error at the comma.
use tamblet::tamblet;

#[tamblet(?Send,)] //~ ERROR 1 expected #[tamblet] or #[tamblet(?Send)]
pub trait Store {
    fn get(&self) -> u8;
}
