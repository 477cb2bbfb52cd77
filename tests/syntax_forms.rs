//! Traits and impls written with the harder corners of the item grammar go
//! through the attribute and still build and run: generic associated types,
//! const generics, `impl Trait + use<..>`, higher-ranked bounds, inner
//! attributes, `unsafe` and `pub(crate)` traits, where clauses with trailing
//! separators, attributes on arguments and raw identifiers.

mod common;

use common::{block_on, yield_now};
use tamblet::tamblet;

// ---- generic associated types ----

#[tamblet]
pub trait Lending {
    #![allow(clippy::needless_lifetimes)]
    //! Lends views into itself.

    type View<'a>: AsRef<[u8]> + Send
    where
        Self: 'a;

    async fn view<'a>(&'a self, from: usize) -> Self::View<'a>;
}

struct Bytes(Vec<u8>);

#[tamblet]
impl Lending for Bytes {
    #![allow(unused_mut)]

    type View<'a>
        = &'a [u8]
    where
        Self: 'a;

    async fn view<'a>(&'a self, from: usize) -> Self::View<'a> {
        yield_now().await;
        &self.0[from..]
    }
}

#[test]
fn generic_associated_types() {
    let b = Bytes(vec![1, 2, 3]);
    assert_eq!(block_on(b.view(1)), &[2, 3]);
}

// ---- const generics, defaults, const arguments ----

#[tamblet]
trait Window<const N: usize, T: Copy + Default = u8> {
    async fn first(&self) -> [T; N];
    async fn sum<const M: usize>(&self, extra: [T; M]) -> usize
    where
        T: Into<usize>,;
}

struct Ones;

#[tamblet]
impl<const N: usize> Window<N> for Ones {
    async fn first(&self) -> [u8; N] {
        [1; N]
    }

    async fn sum<const M: usize>(&self, extra: [u8; M]) -> usize
    where
        u8: Into<usize>,
    {
        N + extra.iter().map(|&x| usize::from(x)).sum::<usize>()
    }
}

#[test]
fn const_generics() {
    assert_eq!(block_on(Window::<3>::first(&Ones)), [1, 1, 1]);
    assert_eq!(block_on(Window::<{ 1 + 1 }>::sum(&Ones, [5u8, 6])), 13);
}

// ---- impl Trait with precise capturing, higher-ranked bounds ----

#[tamblet]
pub(crate) trait Source: Send + Sync {
    fn ids(&self) -> impl Iterator<Item = u32> + use<'_, Self>;

    async fn apply<F>(&self, f: F) -> u32
    where
        F: for<'a> Fn(&'a u32) -> u32 + Send,
        for<'b> &'b Self: Send;
}

struct Range3;

#[tamblet]
impl Source for Range3 {
    fn ids(&self) -> impl Iterator<Item = u32> + use<'_> {
        0..3
    }

    async fn apply<F>(&self, f: F) -> u32
    where
        F: for<'a> Fn(&'a u32) -> u32 + Send,
        for<'b> &'b Self: Send,
    {
        self.ids().map(|x| f(&x)).sum()
    }
}

#[test]
fn precise_capturing_and_higher_ranked_bounds() {
    assert_eq!(block_on(Range3.apply(|x| x * 10)), 30);
}

// ---- unsafe traits, attributes on arguments, raw identifiers ----

/// # Safety
/// Implementors promise nothing; the test only needs the keyword.
#[tamblet]
#[doc(hidden)]
#[must_use]
pub unsafe trait Raw {
    async fn r#try(&self, #[allow(unused_variables)] r#type: u8, (a, b): (u8, u8)) -> u8;
}

struct Plain;

#[tamblet]
unsafe impl Raw for Plain {
    async fn r#try(&self, #[allow(unused_variables)] r#type: u8, (a, b): (u8, u8)) -> u8 {
        a + b + r#type
    }
}

#[test]
fn unsafe_traits_and_raw_names() {
    assert_eq!(block_on(Plain.r#try(0, (2, 3))), 5);
}

// ---- trait objects with lifetimes and `?Sized` parameters ----

#[tamblet]
trait Describe<T: ?Sized + Sync> {
    async fn describe(&self, value: &T) -> String;
}

struct Len;

#[tamblet]
impl Describe<str> for Len {
    async fn describe(&self, value: &str) -> String {
        value.len().to_string()
    }
}

#[test]
fn unsized_parameters_through_dyn() {
    let d: &(dyn Describe<str> + Sync) = &Len;
    assert_eq!(block_on(d.describe("four")), "4");
}
