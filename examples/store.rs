//! A key-value store trait with an `async fn`, implemented for an in-memory
//! map and driven to completion by a minimal executor (std only).

use std::collections::HashMap;
use std::future::Future;
use std::pin::pin;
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

#[tamblet]
impl Store for Memory {
    async fn get(&self, key: &str) -> Option<u32> {
        self.values.get(key).copied()
    }

    fn name(&self) -> &'static str {
        "memory"
    }
}

/// A waker that does nothing: the futures here never wait on anything.
struct NoopWaker;

impl Wake for NoopWaker {
    fn wake(self: Arc<Self>) {}
}

/// Polls a future that never waits on anything external to completion.
fn block_on<F: Future>(future: F) -> F::Output {
    let mut future = pin!(future);
    let waker = Waker::from(Arc::new(NoopWaker));
    let mut cx = Context::from_waker(&waker);
    loop {
        if let Poll::Ready(value) = future.as_mut().poll(&mut cx) {
            return value;
        }
    }
}

async fn lookup<S: Store>(store: &S, key: &str) -> String {
    match store.get(key).await {
        Some(v) => format!("{}: {key} = {v}", store.name()),
        None => format!("{}: {key} is missing", store.name()),
    }
}

fn main() {
    let store = Memory { values: HashMap::from([("answer".to_string(), 42)]) };
    println!("{}", block_on(lookup(&store, "answer")));
    println!("{}", block_on(lookup(&store, "question")));
}
