//! Forwarding and blanket impls, as libraries write them so that `&mut T`,
//! `Box<T>`, `Arc<T>`, slices, arrays, tuples and function pointers
//! implement a `#[tamblet]` trait too.

mod user_support;

use std::collections::BTreeMap;
use std::sync::atomic::{AtomicU8, Ordering};
use std::sync::Arc;
use std::thread;

use tamblet::tamblet;
use user_support::{block_on, suspend};

#[tamblet]
trait Store: Send + Sync {
    async fn get(&self, key: &str) -> Option<u8>;
    async fn set(&mut self, key: &str, value: u8) -> Option<u8>;
}

#[derive(Default)]
struct Map(BTreeMap<String, u8>);

#[tamblet]
impl Store for Map {
    async fn get(&self, key: &str) -> Option<u8> {
        suspend().await;
        self.0.get(key).copied()
    }
    async fn set(&mut self, key: &str, value: u8) -> Option<u8> {
        self.0.insert(key.to_string(), value)
    }
}

#[tamblet]
impl<T: Store + ?Sized> Store for &mut T {
    async fn get(&self, key: &str) -> Option<u8> {
        (**self).get(key).await
    }
    async fn set(&mut self, key: &str, value: u8) -> Option<u8> {
        (**self).set(key, value).await
    }
}

#[tamblet]
impl<T: Store + ?Sized> Store for Box<T> {
    async fn get(&self, key: &str) -> Option<u8> {
        T::get(self, key).await
    }
    async fn set(&mut self, key: &str, value: u8) -> Option<u8> {
        T::set(&mut **self, key, value).await
    }
}

async fn fill<S: Store>(mut store: S, pairs: &[(&str, u8)]) -> S {
    for &(key, value) in pairs {
        store.set(key, value).await;
    }
    store
}

#[test]
fn forwarding_through_mut_references_and_boxes() {
    let mut map = Map::default();
    // `&mut Map` is a `Store`: fill through it, then read the map itself.
    block_on(fill(&mut map, &[("a", 1), ("b", 2)]));
    assert_eq!(block_on(map.get("b")), Some(2));

    // `Box<dyn Store>` is a `Store` too, and so is `&mut Box<dyn Store>`.
    let boxed: Box<dyn Store> = Box::new(map);
    let mut boxed = block_on(fill(boxed, &[("a", 10)]));
    block_on(fill(&mut boxed, &[("c", 3)]));
    let boxed = thread::spawn(move || {
        assert_eq!(block_on(boxed.get("a")), Some(10));
        boxed
    })
    .join()
    .unwrap();
    assert_eq!(block_on(boxed.get("c")), Some(3));
    assert_eq!(block_on(boxed.get("z")), None);
}

#[tamblet]
trait Reader: Send + Sync {
    async fn read(&self) -> u32;
}

struct Sensor(AtomicU8);

#[tamblet]
impl Reader for Sensor {
    async fn read(&self) -> u32 {
        u32::from(self.0.fetch_add(1, Ordering::SeqCst))
    }
}

#[tamblet]
impl<T: Reader + ?Sized> Reader for Arc<T> {
    async fn read(&self) -> u32 {
        (**self).read().await
    }
}

#[tamblet]
impl<T: Reader> Reader for [T] {
    async fn read(&self) -> u32 {
        let mut total = 0;
        for reader in self {
            total += reader.read().await;
        }
        total
    }
}

#[tamblet]
impl<T: Reader, const N: usize> Reader for [T; N] {
    async fn read(&self) -> u32 {
        self[..].read().await * 10
    }
}

#[tamblet]
impl<A: Reader, B: Reader> Reader for (A, B) {
    async fn read(&self) -> u32 {
        let (a, b) = self;
        a.read().await * 100 + b.read().await
    }
}

#[tamblet]
impl Reader for fn() -> u32 {
    async fn read(&self) -> u32 {
        suspend().await;
        self()
    }
}

fn seven() -> u32 {
    7
}

#[test]
fn blanket_impls_for_std_shapes() {
    let shared: Arc<dyn Reader> = Arc::new(Sensor(AtomicU8::new(1)));
    let both = [Arc::clone(&shared), Arc::clone(&shared)];
    // The array reads its slice (1 + 2) and scales it.
    assert_eq!(block_on(both.read()), 30);
    let pair = (seven as fn() -> u32, Arc::clone(&shared));
    assert_eq!(block_on(pair.read()), 703);
    let readers: Vec<Box<dyn Reader>> = vec![Box::new(seven as fn() -> u32), Box::new(shared)];
    let sum = thread::scope(|s| {
        let workers: Vec<_> = readers
            .iter()
            .map(|r| s.spawn(|| block_on(r.read())))
            .collect();
        workers.into_iter().map(|w| w.join().unwrap()).sum::<u32>()
    });
    assert_eq!(sum, 7 + 4);
}
