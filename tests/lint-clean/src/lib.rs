#![deny(missing_docs)]
//! Traits and impls that use the attribute in every form a user writes, for
//! clippy's pedantic group to look at: receivers, argument patterns, lifetimes,
//! generics, `impl Trait`, return types and bodies with `?`, `return` and
//! macros naming `self`.

use std::fmt::Display;
use std::sync::Arc;

use tamblet::tamblet;

/// A store of numbered values that can fail.
#[tamblet]
pub trait Store: Send + Sync {
    /// The value under `key`.
    async fn get(&self, key: &str) -> Option<u32>;

    /// Stores `value` under `key`.
    async fn put(&mut self, key: String, value: u32);

    /// Does nothing, returning unit explicitly.
    async fn touch(&self) -> () {}

    /// The value under `key`, or an error naming it.
    async fn require(&self, key: &str) -> Result<u32, String> {
        let value = self.get(key).await.ok_or_else(|| format!("no {key}"))?;
        Ok(value)
    }

    /// The sum of the values under two keys, zero when one is missing.
    async fn sum(&self, (a, b): (&str, &str)) -> u32 {
        let Some(x) = self.get(a).await else {
            return 0;
        };
        x + self.get(b).await.unwrap_or(0)
    }

    /// The label, ignoring the store and one argument.
    async fn pick<'a>(&self, label: &'a str, _unused: u8) -> &'a str {
        label
    }

    /// Counts down from `n`, changing the argument.
    async fn countdown(&self, mut n: u32) -> u32 {
        let mut steps = 0;
        while n > 0 {
            n -= 1;
            steps += 1;
        }
        steps
    }

    /// The first of two borrowed texts, by elided lifetimes.
    async fn first(&self, a: &str, _: &str) -> usize {
        a.len()
    }

    /// Consumes the store.
    async fn into_total(self) -> u32
    where
        Self: Sized,
    {
        self.get("total").await.unwrap_or(0)
    }

    /// Consumes a boxed store.
    async fn boxed_total(self: Box<Self>) -> u32 {
        self.get("total").await.unwrap_or(0)
    }

    /// Reads through a shared store.
    async fn shared_total(self: Arc<Self>) -> u32 {
        self.get("total").await.unwrap_or(0)
    }

    /// Increments the value under `key`.
    async fn bump(&mut self, key: &str) {
        let value = self.get(key).await.unwrap_or(0);
        self.put(key.to_owned(), value + 1).await;
    }
}

/// A store over a vector of pairs.
#[derive(Default)]
pub struct VecStore {
    pairs: Vec<(String, u32)>,
}

#[tamblet]
impl Store for VecStore {
    async fn get(&self, key: &str) -> Option<u32> {
        self.pairs
            .iter()
            .find(|(k, _)| k == key)
            .map(|&(_, v)| v)
    }

    async fn put(&mut self, key: String, value: u32) {
        if let Some(slot) = self.pairs.iter_mut().find(|(k, _)| *k == key) {
            slot.1 = value;
            return;
        }
        self.pairs.push((key, value));
    }
}

/// Generic helpers over a store, used on concrete types only.
#[tamblet]
pub trait Tools: Store {
    /// Describes the store, naming `self` inside a macro.
    async fn describe(&self, label: impl Display + Send) -> String {
        format!("{label}: {}", self.get("len").await.unwrap_or(0))
    }

    /// Converts a value through a generic type.
    async fn convert<T: Into<u64> + Send>(&self, value: T) -> u64 {
        value.into()
    }

    /// The keys as an iterator.
    async fn keys(&self) -> impl Iterator<Item = String> + Send;
}

#[tamblet]
impl Tools for VecStore {
    async fn keys(&self) -> impl Iterator<Item = String> + Send {
        self.pairs
            .iter()
            .map(|(k, _)| k.clone())
            .collect::<Vec<_>>()
            .into_iter()
    }
}

/// A source of text that need not be sent between threads.
#[tamblet(?Send)]
pub trait Source {
    /// The text under `name`, borrowed from the source.
    async fn text<'s>(&'s self, name: &str) -> &'s str;

    /// The length of the text under `name`.
    async fn length(&self, name: &str) -> usize {
        self.text(name).await.len()
    }

    /// Consumes a boxed source.
    async fn boxed_length(self: Box<Self>, name: String) -> usize {
        self.text(&name).await.len()
    }
}

/// A source holding one text for every name.
pub struct Fixed(pub std::rc::Rc<str>);

#[tamblet(?Send)]
impl Source for Fixed {
    async fn text<'s>(&'s self, _name: &str) -> &'s str {
        &self.0
    }
}

/// Sums the values under `keys` through a trait object.
pub async fn total(store: &dyn Store, keys: &[&str]) -> u32 {
    let mut sum = 0;
    for key in keys {
        sum += store.get(key).await.unwrap_or(0);
    }
    sum
}

/// The length of a text through a boxed trait object.
pub async fn source_length(source: Box<dyn Source>, name: &str) -> usize {
    source.boxed_length(name.to_owned()).await
}

#[cfg(test)]
mod tests {
    use super::{source_length, total, Fixed, Source, Store, Tools, VecStore};
    use std::future::Future;
    use std::pin::pin;
    use std::sync::Arc;
    use std::task::{Context, Poll, Wake, Waker};

    struct Noop;

    impl Wake for Noop {
        fn wake(self: Arc<Self>) {}
    }

    fn block_on<F: Future>(future: F) -> F::Output {
        let waker = Waker::from(Arc::new(Noop));
        let mut context = Context::from_waker(&waker);
        let mut future = pin!(future);
        loop {
            if let Poll::Ready(value) = future.as_mut().poll(&mut context) {
                return value;
            }
        }
    }

    #[test]
    fn every_method_through_dyn() {
        block_on(async {
            let mut store: Box<dyn Store> = Box::new(VecStore::default());
            store.put("a".into(), 2).await;
            store.bump("a").await;
            store.put("total".into(), 7).await;
            store.touch().await;
            assert_eq!(store.require("a").await, Ok(3));
            assert_eq!(store.require("b").await, Err("no b".to_owned()));
            assert_eq!(store.sum(("a", "total")).await, 10);
            assert_eq!(store.sum(("x", "a")).await, 0);
            assert_eq!(store.pick("label", 1).await, "label");
            assert_eq!(store.countdown(4).await, 4);
            assert_eq!(store.first("abc", "d").await, 3);
            assert_eq!(total(&*store, &["a", "total"]).await, 10);
            assert_eq!(store.boxed_total().await, 7);

            let mut owned = VecStore::default();
            owned.put("len".into(), 1).await;
            assert_eq!(owned.describe("n").await, "n: 1");
            assert_eq!(owned.convert(5_u8).await, 5);
            assert_eq!(owned.keys().await.collect::<Vec<_>>(), ["len"]);
            owned.put("total".into(), 4).await;
            assert_eq!(owned.into_total().await, 4);
            let mut shared = VecStore::default();
            shared.put("total".into(), 5).await;
            assert_eq!(Arc::new(shared).shared_total().await, 5);

            let fixed = Fixed("hello".into());
            assert_eq!(fixed.text("any").await, "hello");
            assert_eq!(fixed.length("any").await, 5);
            assert_eq!(source_length(Box::new(fixed), "any").await, 5);
        });
    }
}
