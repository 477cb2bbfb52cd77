//! Traits and impls that the user's own `macro_rules!` generate, with the
//! method name, argument and return types and patterns passed in as
//! fragments; and trait shapes that such generated code often has
//! (associated types in arguments, default type parameters, trait-level
//! where clauses, `Pin<Box<Self>>` receivers).

mod user_support;

use std::collections::HashSet;
use std::hash::Hash;
use std::pin::Pin;

use tamblet::tamblet;
use user_support::{block_on, suspend};

macro_rules! lookup_trait {
    ($vis:vis $name:ident, $method:ident, $arg:ty, $ret:ty) => {
        #[tamblet]
        $vis trait $name: Send + Sync {
            async fn $method(&self, key: $arg) -> $ret;
            async fn both(&self, a: $arg, b: $arg) -> ($ret, $ret) {
                (self.$method(a).await, self.$method(b).await)
            }
        }
    };
}

lookup_trait!(pub(crate) Lookup, find, &str, Option<usize>);

macro_rules! impl_lookup {
    ($t:ty, $arg:ty, $pat:pat, $e:expr) => {
        #[tamblet]
        impl Lookup for $t {
            async fn find(&self, $pat: $arg) -> Option<usize> {
                suspend().await;
                $e
            }
        }
    };
}

struct Len;
impl_lookup!(Len, &str, key, Some(key.len()));
struct Never;
impl_lookup!(Never, &str, _, None);
struct Position(char);

#[tamblet]
impl Lookup for Position {
    async fn find(&self, key: &str) -> Option<usize> {
        key.find(self.0)
    }
}

#[test]
fn traits_and_impls_from_user_macros() {
    let lookups: Vec<Box<dyn Lookup>> =
        vec![Box::new(Len), Box::new(Never), Box::new(Position('b'))];
    let text = String::from("abc");
    let found: Vec<_> = lookups
        .iter()
        .map(|l| block_on(l.both(&text, "b")))
        .collect();
    assert_eq!(
        found,
        [(Some(3), Some(1)), (None, None), (Some(1), Some(0))]
    );
}

// ---------------------------------------------------------------------------

#[tamblet]
trait Queue {
    type Item: Send;
    async fn push(&mut self, item: Self::Item) -> usize;
    async fn push_twice(&mut self, item: Self::Item) -> usize
    where
        Self::Item: Clone,
        Self: Sized,
    {
        self.push(item.clone()).await;
        self.push(item).await
    }
}

#[tamblet]
trait Convert<T = u8>
where
    T: Send,
{
    async fn convert(&self, value: T) -> String;
}

#[tamblet]
trait Membership<K>
where
    K: Hash + Eq + Sync,
{
    async fn has(&self, key: &K) -> bool;
}

#[tamblet]
trait BothMembers<K: Hash + Eq + Sync>: Membership<K> + Sync {
    async fn has_both(&self, a: &K, b: &K) -> bool {
        self.has(a).await && self.has(b).await
    }
}

#[tamblet]
trait Finish {
    async fn finish(self: Pin<Box<Self>>) -> usize;
}

#[derive(Default)]
struct Items(Vec<u8>, HashSet<u8>);

#[tamblet]
impl Queue for Items {
    type Item = u8;
    async fn push(&mut self, item: u8) -> usize {
        self.0.push(item);
        self.1.insert(item);
        self.0.len()
    }
}

#[tamblet]
impl Convert for Items {
    async fn convert(&self, value: u8) -> String {
        format!("{value}/{}", self.0.len())
    }
}

#[tamblet]
impl Convert<&'static str> for Items {
    async fn convert(&self, value: &'static str) -> String {
        value.repeat(self.0.len())
    }
}

#[tamblet]
impl Membership<u8> for Items {
    async fn has(&self, key: &u8) -> bool {
        self.1.contains(key)
    }
}

impl BothMembers<u8> for Items {}

#[tamblet]
impl Finish for Items {
    async fn finish(self: Pin<Box<Self>>) -> usize {
        let items = Pin::into_inner(self);
        items.0.len() + items.1.len()
    }
}

#[test]
fn associated_types_default_parameters_and_where_clauses() {
    let mut items = Items::default();
    assert_eq!(block_on(items.push_twice(4)), 2);
    {
        let queue: &mut dyn Queue<Item = u8> = &mut items;
        assert_eq!(block_on(queue.push(5)), 3);
    }
    let default_param: &dyn Convert = &items;
    assert_eq!(block_on(default_param.convert(9)), "9/3");
    let text: &dyn Convert<&'static str> = &items;
    assert_eq!(block_on(text.convert("ab")), "ababab");
    let both: &dyn BothMembers<u8> = &items;
    assert!(block_on(both.has_both(&4, &5)));
    assert!(!block_on(both.has_both(&4, &6)));
    let finish: Pin<Box<dyn Finish>> = Box::pin(items);
    assert_eq!(block_on(finish.finish()), 5);
}

// ---------------------------------------------------------------------------
// A default body without a receiver whose only `Self` stands in a local
// `macro_rules!`: the future holds a `Self` made by that macro across an
// `.await`, so the method needs `Self: Send` as much as if the body named
// `Self` itself.

#[tamblet]
trait Fresh: Sized {
    fn new() -> Self;
    fn id(&self) -> u32;

    async fn made_and_held() -> u32 {
        macro_rules! fresh {
            () => {
                Self::new()
            };
        }
        let made = fresh!();
        suspend().await;
        made.id() + 1
    }
}

struct Ticket(u32);

impl Fresh for Ticket {
    fn new() -> Self {
        Ticket(41)
    }
    fn id(&self) -> u32 {
        self.0
    }
}

#[test]
fn self_only_inside_a_local_macro_rules() {
    fn assert_send<F: std::future::Future + Send>(future: F) -> F {
        future
    }
    assert_eq!(block_on(assert_send(Ticket::made_and_held())), 42);
}
