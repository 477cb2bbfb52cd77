// An undocumented default method under `#![deny(missing_docs)]`
#![deny(missing_docs)]
//! A crate.
use tamblet::tamblet;

/// A store.
#[tamblet]
pub trait Store {
    /// Documented.
    async fn get(&self) -> u8;
    async fn twice(&self) -> u8 { //~ ERROR 5 missing documentation for a method
        2 * self.get().await
    }
}
