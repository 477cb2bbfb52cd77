#![allow(dead_code)]
//! Seed: items, generics and bounds.

pub(crate) trait Store<'a, T: ?Sized + 'a, const N: usize = 4>: Send + Sync
where
    T: for<'b> Fn(&'b u8) -> &'b u8,
{
    type Item<'x>: Iterator<Item = &'x T> where Self: 'x;
    const LIMIT: usize = N;
    async fn get(&self, key: &str) -> Option<u8>;
    fn put(&mut self, _: u8, (a, b): (u8, u8)) -> impl Future<Output = ()> + use<'a, Self>;
    unsafe extern "C" fn raw(self: Box<Self>, ...);
}

unsafe impl<T> !Send for Wrapper<T> {}

impl<'a, T: Clone> Store<'a, T> for Vec<[T; 3]> where T: 'static {
    type Item<'x> = std::slice::Iter<'x, T> where Self: 'x;
    fn put(&mut self, _: u8, (a, b): (u8, u8)) -> impl Future<Output = ()> { async move {} }
}

enum E<T> { A, B(T), C { x: u8 } = 3 }
union U { a: u32, b: f32 }
struct S<T>(pub T, #[cfg(x)] u8);
extern crate alloc as a;
use std::{io::{self, Read as _}, *};
static mut COUNT: u32 = 0;
type Alias<T> = dyn Fn(T) -> T + Send;
mod inner { pub fn f() {} }
extern "C" { safe fn g(x: i32) -> i32; }
