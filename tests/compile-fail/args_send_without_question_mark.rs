// `Send` alone is not an argument: only `?Send` is.
use tamblet::tamblet;

#[tamblet(Send)] //~ ERROR 1 expected #[tamblet] or #[tamblet(?Send)]
pub trait Store {
    fn get(&self) -> u8;
}
