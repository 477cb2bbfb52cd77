//! Rewritten traits used as trait objects, on this thread and on others.

mod common;

use std::cell::RefCell;
use std::collections::HashMap;
use std::rc::Rc;
use std::sync::{Arc, Mutex};
use std::thread;

use common::{block_on, yield_now};
use tamblet::tamblet;

#[tamblet]
trait Store {
    async fn get(&self, key: &str) -> Option<u32>;
    async fn put(&mut self, key: &str, value: u32) -> Option<u32>;
    async fn len(&self) -> usize {
        0
    }
}

#[derive(Default)]
struct Mem {
    map: HashMap<String, u32>,
}

#[tamblet]
impl Store for Mem {
    async fn get(&self, key: &str) -> Option<u32> {
        yield_now().await;
        self.map.get(key).copied()
    }

    async fn put(&mut self, key: &str, value: u32) -> Option<u32> {
        yield_now().await;
        self.map.insert(key.to_owned(), value)
    }

    async fn len(&self) -> usize {
        self.map.len()
    }
}

struct Empty;

#[tamblet]
impl Store for Empty {
    async fn get(&self, _key: &str) -> Option<u32> {
        None
    }

    async fn put(&mut self, _key: &str, _value: u32) -> Option<u32> {
        None
    }
}

#[test]
fn boxed_trait_objects_await_their_methods() {
    // A default body over `&self` needs `Self: Sync`, so the objects say so.
    let mut stores: Vec<Box<dyn Store + Send + Sync>> =
        vec![Box::new(Mem::default()), Box::new(Empty)];
    block_on(async {
        for store in stores.iter_mut() {
            assert_eq!(store.put("a", 1).await, None);
            assert_eq!(store.put("a", 2).await.is_some(), store.len().await == 1);
        }
        assert_eq!(stores[0].get("a").await, Some(2));
        assert_eq!(stores[1].get("a").await, None);
        // The default body of `len` runs for the impl that does not override it.
        assert_eq!(stores[1].len().await, 0);
    });
}

async fn total(stores: &[&dyn Store], key: &str) -> u32 {
    let mut sum = 0;
    for store in stores {
        sum += store.get(key).await.unwrap_or(0);
    }
    sum
}

#[test]
fn borrowed_trait_objects() {
    let mut a = Mem::default();
    let mut b = Mem::default();
    block_on(async {
        a.put("k", 3).await;
        b.put("k", 4).await;
        assert_eq!(total(&[&a, &b, &Empty], "k").await, 7);
    });
}

#[tamblet]
trait Counter: Send + Sync {
    async fn bump(&self, by: u64) -> u64;
    async fn bump_twice(&self, by: u64) -> u64 {
        self.bump(by).await;
        self.bump(by).await
    }
}

struct Shared(Mutex<u64>);

#[tamblet]
impl Counter for Shared {
    async fn bump(&self, by: u64) -> u64 {
        yield_now().await;
        let mut n = self.0.lock().unwrap();
        *n += by;
        *n
    }
}

#[test]
fn futures_of_shared_objects_run_on_other_threads() {
    let counter: Arc<dyn Counter + Send + Sync> = Arc::new(Shared(Mutex::new(0)));
    let handles: Vec<_> = (0..4)
        .map(|_| {
            let counter = Arc::clone(&counter);
            thread::spawn(move || block_on(async move { counter.bump_twice(5).await }))
        })
        .collect();
    for handle in handles {
        handle.join().unwrap();
    }
    assert_eq!(block_on(counter.bump(0)), 40);
}

#[test]
fn a_future_made_here_is_polled_on_another_thread() {
    let counter: Arc<dyn Counter + Send + Sync> = Arc::new(Shared(Mutex::new(1)));
    let owner = Arc::clone(&counter);
    // The boxed future is `Send`: it may be created here and run there.
    let future = async move { owner.bump(2).await };
    let result = thread::spawn(move || block_on(future)).join().unwrap();
    assert_eq!(result, 3);
}

#[tamblet(?Send)]
trait Journal {
    async fn record(&self, line: &str) -> usize;
    async fn record_all(&self, lines: Vec<String>) -> usize {
        let mut n = 0;
        for line in &lines {
            n = self.record(line).await;
        }
        n
    }
}

struct RcJournal {
    lines: Rc<RefCell<Vec<String>>>,
}

#[tamblet(?Send)]
impl Journal for RcJournal {
    async fn record(&self, line: &str) -> usize {
        // An `Rc` held across an await point: allowed, the future is not `Send`.
        let lines = Rc::clone(&self.lines);
        yield_now().await;
        lines.borrow_mut().push(line.to_owned());
        let n = lines.borrow().len();
        n
    }
}

#[test]
fn local_futures_may_hold_rc_state() {
    let lines = Rc::new(RefCell::new(Vec::new()));
    let journal: Box<dyn Journal> = Box::new(RcJournal { lines: Rc::clone(&lines) });
    let n = block_on(journal.record_all(vec!["a".into(), "b".into()]));
    assert_eq!(n, 2);
    assert_eq!(*lines.borrow(), ["a", "b"]);
}
