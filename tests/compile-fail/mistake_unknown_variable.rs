// A name that is not in scope
use tamblet::tamblet;

#[tamblet]
pub trait Store {
    async fn get(&self, key: &str) -> usize;
}

pub struct Mem;

#[tamblet]
impl Store for Mem {
    async fn get(&self, key: &str) -> usize {
        kye.len() //~ ERROR 9 cannot find value `kye` in this scope
    }
}
