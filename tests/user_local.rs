//! User programs on a single thread under `#[tamblet(?Send)]`: state in
//! `Rc<RefCell<…>>` and `Cell`, borrows held across `.await`, `Rc<Self>`
//! receivers, and a small local executor that interleaves many tasks.

mod user_support;

use std::cell::{Cell, RefCell};
use std::collections::{HashMap, VecDeque};
use std::future::Future;
use std::pin::Pin;
use std::rc::Rc;
use std::sync::Arc;
use std::task::{Context, Wake, Waker};

use tamblet::tamblet;
use user_support::{block_on, suspend};

/// A single-threaded executor: tasks are boxed futures that need not be
/// `Send`; they run round-robin until all are done.
#[derive(Default)]
struct LocalPool {
    tasks: RefCell<VecDeque<Pin<Box<dyn Future<Output = ()>>>>>,
}

impl LocalPool {
    fn spawn(&self, task: impl Future<Output = ()> + 'static) {
        self.tasks.borrow_mut().push_back(Box::pin(task));
    }

    fn run(&self) -> usize {
        struct Noop;
        impl Wake for Noop {
            fn wake(self: Arc<Self>) {}
        }
        let waker = Waker::from(Arc::new(Noop));
        let mut cx = Context::from_waker(&waker);
        let mut polls = 0;
        loop {
            let next = self.tasks.borrow_mut().pop_front();
            let Some(mut task) = next else { return polls };
            polls += 1;
            if task.as_mut().poll(&mut cx).is_pending() {
                self.tasks.borrow_mut().push_back(task);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// A cache whose state is `Rc<RefCell<…>>`, shared by tasks on one thread.

#[tamblet(?Send)]
trait Cache {
    async fn get_or_load(&self, key: &str) -> Rc<str>;
    fn loads(&self) -> usize;

    // Default method: no `Sync` needed on a `?Send` trait.
    async fn get_many(&self, keys: &[&str]) -> Vec<Rc<str>> {
        let mut out = Vec::new();
        for key in keys {
            out.push(self.get_or_load(key).await);
        }
        out
    }
}

struct Memo {
    entries: Rc<RefCell<HashMap<String, Rc<str>>>>,
    loads: Cell<usize>,
    prefix: RefCell<String>,
}

#[tamblet(?Send)]
impl Cache for Memo {
    #[allow(clippy::await_holding_refcell_ref)]
    async fn get_or_load(&self, key: &str) -> Rc<str> {
        if let Some(hit) = self.entries.borrow().get(key) {
            return Rc::clone(hit);
        }
        // A `RefCell` guard and an `Rc` held across the suspension: fine in
        // a local future (other tasks only take shared borrows meanwhile).
        let prefix = self.prefix.borrow();
        let entries = Rc::clone(&self.entries);
        suspend().await;
        self.loads.set(self.loads.get() + 1);
        let value: Rc<str> = Rc::from(format!("{prefix}{}", key.to_uppercase()));
        entries
            .borrow_mut()
            .insert(key.to_string(), Rc::clone(&value));
        value
    }

    fn loads(&self) -> usize {
        self.loads.get()
    }
}

#[test]
fn local_cache_shared_by_interleaved_tasks() {
    let log = Rc::new(RefCell::new(Vec::new()));
    let cache: Rc<dyn Cache> = Rc::new(Memo {
        entries: Rc::default(),
        loads: Cell::new(0),
        prefix: RefCell::new("#".into()),
    });
    let pool = LocalPool::default();
    for (task, keys) in [["a", "b"], ["a", "c"], ["b", "b"]].into_iter().enumerate() {
        let cache = Rc::clone(&cache);
        let log = Rc::clone(&log);
        pool.spawn(async move {
            // Interleave the tasks before each starts loading.
            suspend().await;
            let values = cache.get_many(&keys).await;
            let joined: Vec<&str> = values.iter().map(|v| &**v).collect();
            log.borrow_mut()
                .push(format!("task {task}: {}", joined.join(",")));
        });
    }
    let polls = pool.run();
    assert!(polls > 3, "tasks never suspended ({polls} polls)");
    let mut lines = log.borrow().clone();
    lines.sort();
    assert_eq!(lines, ["task 0: #A,#B", "task 1: #A,#C", "task 2: #B,#B"]);
    // Round-robin order: `a` is missed by tasks 0 and 1 at once, `b` by
    // tasks 2 and 0; only task 2's second `b` is a hit.
    assert_eq!(cache.loads(), 5);
}

// ---------------------------------------------------------------------------
// `self: Rc<Self>` and a non-`Send` type parameter.

#[tamblet(?Send)]
trait Observer<E> {
    async fn notify(self: Rc<Self>, event: E) -> usize;
}

struct Tally {
    seen: RefCell<Vec<String>>,
}

#[tamblet(?Send)]
impl Observer<Rc<str>> for Tally {
    async fn notify(self: Rc<Self>, event: Rc<str>) -> usize {
        suspend().await;
        self.seen.borrow_mut().push(event.to_string());
        Rc::strong_count(&self)
    }
}

struct Bus<E> {
    observers: Vec<Rc<dyn Observer<E>>>,
}

impl<E: Clone + 'static> Bus<E> {
    // The futures are `'static` (they own an `Rc` of the observer), so they
    // outlive the loop that makes them.
    fn publish(&self, event: E) -> Vec<Pin<Box<dyn Future<Output = usize>>>> {
        self.observers
            .iter()
            .map(|o| Rc::clone(o).notify(event.clone()))
            .collect()
    }
}

#[test]
fn rc_receivers_and_non_send_events() {
    let tally = Rc::new(Tally {
        seen: RefCell::new(Vec::new()),
    });
    let bus = Bus {
        observers: vec![tally.clone() as Rc<dyn Observer<Rc<str>>>, tally.clone()],
    };
    let pending = bus.publish(Rc::from("start"));
    // Each pending future holds its own `Rc`: 1 (ours) + 2 (bus) + 2 (futures).
    assert_eq!(Rc::strong_count(&tally), 5);
    let counts: Vec<usize> = pending.into_iter().map(block_on).collect();
    assert_eq!(counts, [5, 4]);
    assert_eq!(*tally.seen.borrow(), ["start", "start"]);
    assert_eq!(Rc::strong_count(&tally), 3);
}

// ---------------------------------------------------------------------------
// A `Cell`-based implementor and `&mut self` state machines, through
// `Box<dyn …>`.

#[tamblet(?Send)]
trait Machine {
    async fn feed(&mut self, input: char) -> Result<(), String>;
    async fn run(&mut self, inputs: &str) -> Result<usize, String> {
        for (at, c) in inputs.chars().enumerate() {
            self.feed(c).await.map_err(|e| format!("{e} at {at}"))?;
        }
        Ok(inputs.len())
    }
}

enum Parens {
    Depth(Rc<Cell<usize>>),
}

#[tamblet(?Send)]
impl Machine for Parens {
    async fn feed(&mut self, input: char) -> Result<(), String> {
        let Parens::Depth(depth) = self;
        match input {
            '(' => depth.set(depth.get() + 1),
            ')' if depth.get() == 0 => return Err("unbalanced".into()),
            ')' => depth.set(depth.get() - 1),
            other => return Err(format!("unexpected {other:?}")),
        }
        suspend().await;
        Ok(())
    }
}

#[test]
fn local_state_machines_through_box_dyn() {
    let depth = Rc::new(Cell::new(0));
    let mut machine: Box<dyn Machine> = Box::new(Parens::Depth(Rc::clone(&depth)));
    assert_eq!(block_on(machine.run("(()(")), Ok(4));
    assert_eq!(depth.get(), 2);
    assert_eq!(block_on(machine.run("))")), Ok(2));
    assert_eq!(block_on(machine.run(")")), Err("unbalanced at 0".into()));
    assert_eq!(
        block_on(machine.run("(x")),
        Err("unexpected 'x' at 1".into())
    );
    assert_eq!(depth.get(), 1);
}
