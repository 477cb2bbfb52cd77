//! Signatures that the rewriting must carry over: generics, lifetimes, elided
//! lifetimes, `impl Trait` arguments, argument patterns and receiver types.

mod common;

use std::fmt::Display;
use std::sync::Arc;

use common::{block_on, yield_now};
use tamblet::tamblet;

// ---- generic traits and generic methods ----

#[tamblet]
trait Convert<T> {
    async fn convert(&self, input: T) -> T;
}

struct Doubler;

#[tamblet]
impl Convert<u64> for Doubler {
    async fn convert(&self, input: u64) -> u64 {
        yield_now().await;
        input * 2
    }
}

#[tamblet]
impl Convert<String> for Doubler {
    async fn convert(&self, input: String) -> String {
        input.repeat(2)
    }
}

#[tamblet]
trait Mapper {
    async fn apply<F>(&self, f: F) -> u32
    where
        F: Fn(u32) -> u32 + Send;
    async fn apply_twice<F: Fn(u32) -> u32 + Send + Sync, const N: usize>(&self, f: F) -> [u32; N];
}

struct Seven;

#[tamblet]
impl Mapper for Seven {
    async fn apply<F>(&self, f: F) -> u32
    where
        F: Fn(u32) -> u32 + Send,
    {
        f(7)
    }

    async fn apply_twice<F: Fn(u32) -> u32 + Send + Sync, const N: usize>(&self, f: F) -> [u32; N] {
        [f(f(7)); N]
    }
}

#[test]
fn generic_traits_and_methods() {
    let d = Doubler;
    block_on(async {
        assert_eq!(Convert::<u64>::convert(&d, 21).await, 42);
        assert_eq!(Convert::<String>::convert(&d, "ab".to_owned()).await, "abab");
        let as_dyn: &dyn Convert<u64> = &d;
        assert_eq!(as_dyn.convert(4).await, 8);
        assert_eq!(Seven.apply(|x| x + 1).await, 8);
        assert_eq!(Seven.apply_twice::<_, 3>(|x| x * 2).await, [28, 28, 28]);
    });
}

// ---- lifetimes of the trait, the impl and the method ----

#[tamblet]
trait Splitter<'a> {
    async fn first_word(&self, text: &'a str) -> &'a str;
    async fn longest<'b>(&self, a: &'b str, b: &'b str) -> &'b str;
}

struct Spaces;

#[tamblet]
impl<'a> Splitter<'a> for Spaces {
    async fn first_word(&self, text: &'a str) -> &'a str {
        text.split(' ').next().unwrap_or("")
    }

    async fn longest<'b>(&self, a: &'b str, b: &'b str) -> &'b str {
        if a.len() >= b.len() { a } else { b }
    }
}

struct Prefixed<'p> {
    prefix: &'p str,
}

#[tamblet]
trait Label {
    async fn label(&self, name: &str) -> String;
}

#[tamblet]
impl<'p> Label for Prefixed<'p> {
    async fn label(&self, name: &str) -> String {
        let prefix: &'p str = self.prefix;
        format!("{prefix}{name}")
    }
}

#[test]
fn trait_impl_and_method_lifetimes() {
    let text = String::from("hello world");
    let word = block_on(Spaces.first_word(&text));
    assert_eq!(word, "hello");
    let (a, b) = (String::from("abc"), String::from("de"));
    assert_eq!(block_on(Spaces.longest(&a, &b)), "abc");
    let prefix = String::from("> ");
    let labels: Box<dyn Label + '_> = Box::new(Prefixed { prefix: &prefix });
    assert_eq!(block_on(labels.label("x")), "> x");
}

// ---- elided lifetimes in argument types ----

pub struct Wrapper<'a>(&'a [u8]);

#[tamblet]
trait Inspect {
    async fn count(&self, haystack: &str, needle: char) -> usize;
    async fn sum(&self, bytes: &[u8]) -> u32;
    async fn wrapped(&self, w: Wrapper<'_>) -> usize;
    async fn pair(&self, a: &&str, b: Option<&mut Vec<u8>>) -> usize;
}

struct Inspector;

#[tamblet]
impl Inspect for Inspector {
    async fn count(&self, haystack: &str, needle: char) -> usize {
        haystack.chars().filter(|c| *c == needle).count()
    }

    async fn sum(&self, bytes: &[u8]) -> u32 {
        bytes.iter().map(|b| u32::from(*b)).sum()
    }

    async fn wrapped(&self, w: Wrapper<'_>) -> usize {
        yield_now().await;
        w.0.len()
    }

    async fn pair(&self, a: &&str, b: Option<&mut Vec<u8>>) -> usize {
        let v = b.unwrap();
        v.extend_from_slice(a.as_bytes());
        v.len()
    }
}

#[test]
fn elided_lifetimes() {
    let i: &dyn Inspect = &Inspector;
    block_on(async {
        assert_eq!(i.count(&String::from("banana"), 'a').await, 3);
        assert_eq!(i.sum(&[1, 2, 3]).await, 6);
        let bytes = vec![9u8; 5];
        assert_eq!(i.wrapped(Wrapper(&bytes)).await, 5);
        let mut v = vec![0u8];
        assert_eq!(i.pair(&"xy", Some(&mut v)).await, 3);
    });
}

// ---- impl Trait arguments ----

#[tamblet]
trait Render {
    async fn show(&self, value: impl Display + Send) -> String;
    async fn measure(&self, text: &(impl AsRef<str> + Sync)) -> usize;
    async fn join(&self, items: impl IntoIterator<Item = impl Display> + Send) -> String;
}

struct Plain;

#[tamblet]
impl Render for Plain {
    async fn show(&self, value: impl Display + Send) -> String {
        format!("<{value}>")
    }

    async fn measure(&self, text: &(impl AsRef<str> + Sync)) -> usize {
        text.as_ref().len()
    }

    async fn join(&self, items: impl IntoIterator<Item = impl Display> + Send) -> String {
        let parts: Vec<String> = items.into_iter().map(|i| i.to_string()).collect();
        parts.join(",")
    }
}

#[tamblet(?Send)]
trait Describe {
    async fn describe(&self, x: &impl AsRef<str>) -> usize;
}

#[tamblet(?Send)]
impl Describe for Plain {
    async fn describe(&self, x: &impl AsRef<str>) -> usize {
        x.as_ref().len() + 1
    }
}

#[test]
fn impl_trait_arguments() {
    block_on(async {
        assert_eq!(Plain.show(5).await, "<5>");
        assert_eq!(Plain.show("s").await, "<s>");
        assert_eq!(Plain.measure(&String::from("four")).await, 4);
        assert_eq!(Plain.join(vec![1, 2, 3]).await, "1,2,3");
        assert_eq!(Plain.describe(&"abc").await, 4);
    });
}

// ---- argument patterns ----

#[derive(Clone, Copy)]
pub struct Point {
    x: i32,
    y: i32,
}

#[tamblet]
trait Geometry {
    async fn area(&self, (w, h): (i32, i32), Point { x, y }: Point) -> i32;
    async fn ignore(&self, _: String, _unused: u8, [first, .., last]: [i32; 3]) -> i32;
    async fn countdown(&self, mut n: u32) -> u32;
    // A declaration without a body may not destructure; the impl does.
    async fn by_ref(&self, s: String, v: u8) -> usize;
    async fn defaulted(&self, (mut a, b): (i32, i32)) -> i32 {
        a += b;
        a
    }
}

struct Plane;

#[tamblet]
impl Geometry for Plane {
    async fn area(&self, (w, h): (i32, i32), Point { x, y }: Point) -> i32 {
        w * h + x * y
    }

    async fn ignore(&self, _: String, _unused: u8, [first, .., last]: [i32; 3]) -> i32 {
        first - last
    }

    async fn countdown(&self, mut n: u32) -> u32 {
        let mut steps = 0;
        while n > 0 {
            n -= 1;
            steps += 1;
        }
        steps
    }

    async fn by_ref(&self, ref s: String, mut v @ 0..=255: u8) -> usize {
        v += 1;
        s.len() + usize::from(v)
    }
}

#[test]
fn argument_patterns() {
    let g: Box<dyn Geometry + Sync> = Box::new(Plane);
    block_on(async {
        assert_eq!(g.area((2, 3), Point { x: 4, y: 5 }).await, 26);
        assert_eq!(g.ignore(String::new(), 0, [10, 0, 3]).await, 7);
        assert_eq!(g.countdown(4).await, 4);
        assert_eq!(g.by_ref("abc".into(), 2).await, 6);
        assert_eq!(g.defaulted((1, 2)).await, 3);
    });
}

// ---- receivers ----

#[tamblet]
trait Consume {
    async fn boxed(self: Box<Self>) -> u32;
    async fn shared(self: Arc<Self>) -> u32;
    async fn owned(mut self) -> u32
    where
        Self: Sized;
    async fn shared_default(self: Arc<Self>) -> u32 {
        self.shared_by_ref().await + 1
    }
    async fn shared_by_ref(&self) -> u32;
}

struct Token(u32);

#[tamblet]
impl Consume for Token {
    async fn boxed(self: Box<Self>) -> u32 {
        self.0
    }

    async fn shared(self: Arc<Self>) -> u32 {
        yield_now().await;
        self.0 * 10
    }

    async fn owned(mut self) -> u32 {
        self.0 += 1;
        self.0
    }

    async fn shared_by_ref(&self) -> u32 {
        self.0
    }
}

#[test]
fn receiver_types() {
    block_on(async {
        let b: Box<dyn Consume + Send + Sync> = Box::new(Token(3));
        assert_eq!(b.boxed().await, 3);
        let a: Arc<dyn Consume + Send + Sync> = Arc::new(Token(4));
        assert_eq!(Arc::clone(&a).shared().await, 40);
        assert_eq!(a.shared_default().await, 5);
        assert_eq!(Token(7).owned().await, 8);
    });
}
