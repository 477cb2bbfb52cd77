// Only nothing or `?Send` is accepted; `?Sync` is not a misspelt `?Send`.
use tamblet::tamblet;

#[tamblet(?Sync)] //~ ERROR 1 expected #[tamblet] or #[tamblet(?Send)]
pub trait Store {
    fn get(&self) -> u8;
}
