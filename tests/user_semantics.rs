//! A rewritten method must behave like the same `async fn` written without
//! the attribute. Each program here runs the trait method and an identical
//! inherent `async fn` and compares what they did: drop order of arguments,
//! when the body runs, destructuring with `ref`, labels, raw names, nested
//! items, constructors without a receiver.

mod user_support;

use std::cell::RefCell;
use std::fmt::Display;
use std::rc::Rc;
use std::sync::{Arc, Mutex};

use tamblet::tamblet;
use user_support::{block_on, suspend};

type Log = Arc<Mutex<Vec<String>>>;

struct Noisy(&'static str, Log);

impl Drop for Noisy {
    fn drop(&mut self) {
        self.1.lock().unwrap().push(format!("drop {}", self.0));
    }
}

#[tamblet]
trait Steps {
    async fn run(&self, first: Noisy, _: Noisy, (a, _b): (Noisy, Noisy), _guard: Noisy) -> usize;
}

struct Worker(Log);

// The same body twice: once rewritten, once as a plain async fn.
macro_rules! run_body {
    ($log:expr, $first:expr, $a:expr) => {{
        $log.lock().unwrap().push(format!("start {}", $first.0));
        suspend().await;
        let local = Noisy("local", Arc::clone(&$log));
        $log.lock()
            .unwrap()
            .push(format!("end {} {}", $a.0, local.0));
        3
    }};
}

#[tamblet]
impl Steps for Worker {
    async fn run(&self, first: Noisy, _: Noisy, (a, _b): (Noisy, Noisy), _guard: Noisy) -> usize {
        run_body!(self.0, first, a)
    }
}

struct Plain(Log);

impl Plain {
    async fn run(&self, first: Noisy, _: Noisy, (a, _b): (Noisy, Noisy), _guard: Noisy) -> usize {
        run_body!(self.0, first, a)
    }
}

fn args(log: &Log) -> (Noisy, Noisy, (Noisy, Noisy), Noisy) {
    let n = |name| Noisy(name, Arc::clone(log));
    (n("first"), n("wild"), (n("a"), n("b")), n("guard"))
}

#[test]
fn arguments_live_and_drop_as_in_a_plain_async_fn() {
    let rewritten: Log = Log::default();
    let worker: &dyn Steps = &Worker(Arc::clone(&rewritten));
    let (first, wild, pair, guard) = args(&rewritten);
    let future = worker.run(first, wild, pair, guard);
    // Nothing runs and nothing is dropped before the future is polled.
    assert!(rewritten.lock().unwrap().is_empty());
    assert_eq!(block_on(future), 3);

    let plain: Log = Log::default();
    let (first, wild, pair, guard) = args(&plain);
    assert_eq!(
        block_on(Plain(Arc::clone(&plain)).run(first, wild, pair, guard)),
        3
    );

    let rewritten = rewritten.lock().unwrap().clone();
    assert_eq!(rewritten, *plain.lock().unwrap());
    assert_eq!(rewritten.first().map(String::as_str), Some("start first"));
    assert_eq!(rewritten.len(), 8, "{rewritten:?}");
}

// ---------------------------------------------------------------------------
// Bodies with labels, raw identifiers, nested items, `ref` in destructuring
// and `Self` paths; constructors without a receiver.

#[tamblet]
trait Tricky: Sized + Send + Sync {
    async fn open(name: &str) -> Result<Self, String>;
    async fn r#match(&self, r#type: &str) -> bool;
    async fn split(&self, (ref head, tail): (String, Vec<u8>)) -> String;
    async fn first_over(&self, rows: Vec<Vec<u32>>) -> Option<(usize, usize)>;
    async fn render(&self, items: Vec<impl Display + Send>) -> String;
    fn limit(&self) -> u32;
}

#[derive(Debug, PartialEq)]
struct Thing {
    name: String,
    limit: u32,
}

#[tamblet]
impl Tricky for Thing {
    async fn open(name: &str) -> Result<Self, String> {
        if name.is_empty() {
            return Err("no name".into());
        }
        suspend().await;
        Ok(Self {
            name: name.to_string(),
            limit: name.len() as u32,
        })
    }

    async fn r#match(&self, r#type: &str) -> bool {
        let r#ref = &self.name;
        r#ref == r#type
    }

    async fn split(&self, (ref head, tail): (String, Vec<u8>)) -> String {
        let head: &String = head;
        format!("{}:{head}:{}", self.name, tail.len())
    }

    async fn first_over(&self, rows: Vec<Vec<u32>>) -> Option<(usize, usize)> {
        // An item nested in the body keeps its own `self`.
        struct Threshold(u32);
        impl Threshold {
            fn exceeded_by(&self, value: u32) -> bool {
                value > self.0
            }
        }
        let threshold = Threshold(Self::limit(self));
        let mut found = None;
        'rows: for (r, row) in rows.iter().enumerate() {
            for (c, &value) in row.iter().enumerate() {
                if threshold.exceeded_by(value) {
                    found = Some((r, c));
                    break 'rows;
                }
            }
        }
        found
    }

    async fn render(&self, items: Vec<impl Display + Send>) -> String {
        let parts: Vec<String> = items.iter().map(|i| format!("{self:?}={i}")).collect();
        parts.join(";")
    }

    fn limit(&self) -> u32 {
        self.limit
    }
}

async fn open_both<T: Tricky>(good: &str) -> (Result<T, String>, Result<T, String>) {
    (T::open(good).await, T::open("").await)
}

#[test]
fn tricky_bodies_and_constructors() {
    let (good, bad) = block_on(open_both::<Thing>("abc"));
    let thing = good.unwrap();
    assert_eq!(
        thing,
        Thing {
            name: "abc".into(),
            limit: 3
        }
    );
    assert_eq!(bad, Err("no name".to_string()));
    block_on(async {
        assert!(thing.r#match("abc").await);
        assert!(!thing.r#match("abd").await);
        assert_eq!(thing.split(("h".into(), vec![1, 2])).await, "abc:h:2");
        assert_eq!(
            thing
                .first_over(vec![vec![1, 2], vec![3, 4, 9], vec![10]])
                .await,
            Some((1, 1))
        );
        assert_eq!(thing.first_over(vec![vec![0]]).await, None);
        let shown = thing.render(vec![1, 2]).await;
        assert_eq!(
            shown,
            "Thing { name: \"abc\", limit: 3 }=1;Thing { name: \"abc\", limit: 3 }=2"
        );
    });
}

// ---------------------------------------------------------------------------
// `macro_rules!` defined in a body, using `self` on a `&mut self` receiver.

#[tamblet(?Send)]
trait Tally {
    async fn count(&mut self, words: &[&str]) -> usize;
}

struct Counts(Rc<RefCell<Vec<String>>>, usize);

#[tamblet(?Send)]
impl Tally for Counts {
    async fn count(&mut self, words: &[&str]) -> usize {
        macro_rules! record {
            ($word:expr) => {
                self.0.borrow_mut().push($word.to_string());
                self.1 += 1;
            };
        }
        for word in words {
            suspend().await;
            record!(word);
        }
        self.1
    }
}

#[test]
fn local_macro_using_a_mutable_receiver() {
    let seen = Rc::new(RefCell::new(Vec::new()));
    let mut counts: Box<dyn Tally> = Box::new(Counts(Rc::clone(&seen), 0));
    assert_eq!(block_on(counts.count(&["a", "b"])), 2);
    assert_eq!(block_on(counts.count(&["c"])), 3);
    assert_eq!(*seen.borrow(), ["a", "b", "c"]);
}
