// A `no_std` crate with `alloc`: the rewritten code names `Box` where the user
// wrote the method, so importing `alloc::boxed::Box` is enough. The only error
// is the deliberate one at the end, which proves the rest compiled.
#![no_std]
extern crate alloc;

use alloc::boxed::Box;
use alloc::string::String;
use tamblet::tamblet;

#[tamblet]
pub trait Named {
    async fn name(&self) -> String;
    async fn shout(&self) -> String {
        let mut n = self.name().await;
        n.push('!');
        n
    }
}

pub struct Fixed;

#[tamblet]
impl Named for Fixed {
    async fn name(&self) -> String {
        String::from("fixed")
    }
}

pub fn object() -> Box<dyn Named + Sync> {
    Box::new(Fixed)
}

pub const PROOF: u8 = "compiled"; //~ ERROR 23 mismatched types: expected `u8`, found `&str`
