//! A key-value store trait with an `async fn`, used through `dyn Store`:
//! two implementations behind one trait object type, their futures polled by
//! a minimal executor (std only), one of them on another thread.

use std::collections::HashMap;
use std::future::Future;
use std::sync::Arc;
use std::task::{Context, Poll, Wake, Waker};

use tamblet::tamblet;

#[tamblet]
pub trait Store {
    async fn get(&self, key: &str) -> Option<u32>;
    fn name(&self) -> &'static str;
}

struct Memory {
    values: HashMap<String, u32>,
}

/// Answers every key with its length.
struct Lengths;

#[tamblet]
impl Store for Memory {
    async fn get(&self, key: &str) -> Option<u32> {
        self.values.get(key).copied()
    }

    fn name(&self) -> &'static str {
        "memory"
    }
}

#[tamblet]
impl Store for Lengths {
    async fn get(&self, key: &str) -> Option<u32> {
        u32::try_from(key.len()).ok()
    }

    fn name(&self) -> &'static str {
        "lengths"
    }
}

/// A waker that does nothing: the futures here never wait on anything.
struct NoopWaker;

impl Wake for NoopWaker {
    fn wake(self: Arc<Self>) {}
}

/// Polls a future that never waits on anything external to completion.
fn block_on<F: Future>(future: F) -> F::Output {
    // Boxed rather than pinned on the stack: `std::pin::pin!` is newer than
    // the oldest Rust this crate supports (Cargo.toml's rust-version).
    let mut future = Box::pin(future);
    let waker = Waker::from(Arc::new(NoopWaker));
    let mut cx = Context::from_waker(&waker);
    loop {
        if let Poll::Ready(value) = future.as_mut().poll(&mut cx) {
            return value;
        }
    }
}

async fn lookup(store: &dyn Store, key: &str) -> String {
    match store.get(key).await {
        Some(v) => format!("{}: {key} = {v}", store.name()),
        None => format!("{}: {key} is missing", store.name()),
    }
}

fn main() {
    let stores: Vec<Box<dyn Store + Send + Sync>> = vec![
        Box::new(Memory { values: HashMap::from([("answer".to_string(), 42)]) }),
        Box::new(Lengths),
    ];
    for store in &stores {
        println!("{}", block_on(lookup(store.as_ref(), "answer")));
        println!("{}", block_on(lookup(store.as_ref(), "question")));
    }
    // The futures are `Send`: this one is polled on another thread.
    let store = stores.into_iter().next().expect("a store");
    let answer = std::thread::spawn(move || block_on(store.get("answer"))).join().expect("the thread");
    println!("from another thread: {answer:?}");
}
