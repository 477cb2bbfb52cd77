// An undocumented default method under `#![deny(missing_docs)]`
#![deny(missing_docs)]
//! A crate.
use tamblet::tamblet;

/// A store.
#[tamblet] //~ ERROR 1 missing documentation for a method
pub trait Store {
    /// Documented.
    async fn get(&self) -> u8;
    async fn twice(&self) -> u8 {
        2 * self.get().await
    }
}
