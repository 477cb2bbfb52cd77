//! Programs a user would write with `#[tamblet]`: each test is a small
//! application, used through `dyn`, across threads, with the language
//! features real traits carry.

mod user_support;

use std::collections::HashMap;
use std::fmt::{self, Display, Write as _};
use std::hash::Hash;
use std::num::ParseIntError;
use std::pin::Pin;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::{Arc, Mutex};
use std::thread;

use tamblet::tamblet;
use user_support::{block_on, block_on_counting, suspend};

// ---------------------------------------------------------------------------
// Associated types and consts used from async methods.

#[tamblet]
trait Source {
    type Item: Send + fmt::Debug;

    async fn next(&mut self) -> Option<Self::Item>;
}

// An associated const keeps a trait off `dyn`, so the batching lives in a
// subtrait used through generics.
#[tamblet]
trait Batched: Source {
    const BATCH: usize;

    // A default method that reads the associated const and calls the
    // supertrait's method repeatedly on `&mut self`.
    async fn next_batch(&mut self) -> Vec<Self::Item> {
        let mut batch = Vec::with_capacity(Self::BATCH);
        while batch.len() < Self::BATCH {
            match self.next().await {
                Some(item) => batch.push(item),
                None => break,
            }
        }
        batch
    }
}

struct Countdown(u32);

impl Batched for Countdown {
    const BATCH: usize = 3;
}

#[tamblet]
impl Source for Countdown {
    type Item = u32;

    async fn next(&mut self) -> Option<u32> {
        suspend().await;
        if self.0 == 0 {
            return None;
        }
        self.0 -= 1;
        Some(self.0)
    }
}

struct Words(Vec<&'static str>);

#[tamblet]
impl Source for Words {
    type Item = String;

    async fn next(&mut self) -> Option<String> {
        self.0.pop().map(str::to_uppercase)
    }
}

#[tamblet]
impl Batched for Words {
    const BATCH: usize = 2;

    // Overrides the default, still through `Self::BATCH`.
    async fn next_batch(&mut self) -> Vec<String> {
        let take = Self::BATCH.min(self.0.len());
        let rest = self.0.split_off(self.0.len() - take);
        rest.into_iter().rev().map(String::from).collect()
    }
}

async fn drain<S: Batched + Send>(mut source: S) -> Vec<Vec<S::Item>> {
    let mut out = Vec::new();
    loop {
        let batch = source.next_batch().await;
        if batch.is_empty() {
            return out;
        }
        out.push(batch);
    }
}

#[test]
fn associated_types_and_consts() {
    assert_eq!(
        block_on(drain(Countdown(5))),
        vec![vec![4, 3, 2], vec![1, 0]]
    );
    assert_eq!(
        block_on(drain(Words(vec!["a", "b", "c"]))),
        vec![vec!["c", "b"], vec!["a"]]
    );

    // Through a trait object the associated type is named, and the object's
    // futures suspend for real (one `Pending` per `suspend().await`).
    let mut source: Box<dyn Source<Item = u32>> = Box::new(Countdown(2));
    let (first, pending) = block_on_counting(source.next());
    assert_eq!((first, pending), (Some(1), 1));
    assert_eq!(block_on(source.next()), Some(0));
    assert_eq!(block_on(source.next()), None);
}

// ---------------------------------------------------------------------------
// Generic traits with bounds, where clauses on methods, `&mut self`.

#[tamblet]
trait Repo<K: Hash + Eq, V> {
    async fn get(&self, key: &K) -> Option<V>;
    async fn insert(&mut self, key: K, value: V) -> Option<V>;

    async fn insert_all<I>(&mut self, items: I) -> usize
    where
        I: IntoIterator<Item = (K, V)> + Send,
        I::IntoIter: Send,
        Self: Sized;
}

struct MemRepo<K, V> {
    map: HashMap<K, V>,
    writes: usize,
}

#[tamblet]
impl<K, V> Repo<K, V> for MemRepo<K, V>
where
    K: Hash + Eq + Send + Sync,
    V: Clone + Send + Sync,
{
    async fn get(&self, key: &K) -> Option<V> {
        self.map.get(key).cloned()
    }

    async fn insert(&mut self, key: K, value: V) -> Option<V> {
        self.writes += 1;
        self.map.insert(key, value)
    }

    async fn insert_all<I>(&mut self, items: I) -> usize
    where
        I: IntoIterator<Item = (K, V)> + Send,
        I::IntoIter: Send,
        Self: Sized,
    {
        let mut fresh = 0;
        for (key, value) in items {
            suspend().await;
            if self.insert(key, value).await.is_none() {
                fresh += 1;
            }
        }
        fresh
    }
}

#[test]
fn generic_repository_through_dyn_and_generics() {
    let mut repo = MemRepo {
        map: HashMap::new(),
        writes: 0,
    };
    let fresh = block_on(repo.insert_all(vec![
        ("a".to_string(), 1),
        ("b".to_string(), 2),
        ("a".to_string(), 3),
    ]));
    assert_eq!(fresh, 2);
    assert_eq!(repo.writes, 3);

    let mut boxed: Box<dyn Repo<String, i32> + Send> = Box::new(repo);
    block_on(async {
        assert_eq!(boxed.get(&"a".to_string()).await, Some(3));
        assert_eq!(boxed.insert("c".into(), 9).await, None);
        assert_eq!(boxed.insert("c".into(), 10).await, Some(9));
        assert_eq!(boxed.get(&"c".to_string()).await, Some(10));
        assert_eq!(boxed.get(&"zzz".to_string()).await, None);
    });
    // The box is `Send`: finish the work on another thread.
    let got = thread::spawn(move || block_on(boxed.get(&"b".to_string())))
        .join()
        .unwrap();
    assert_eq!(got, Some(2));
}

// ---------------------------------------------------------------------------
// `&mut self` methods that hand back data borrowed from `self`.

#[tamblet]
trait Buffer {
    async fn push(&mut self, byte: u8) -> usize;
    async fn last_mut(&mut self) -> Option<&mut u8>;
    async fn as_slice(&self) -> &[u8];
}

#[derive(Default)]
struct Bytes(Vec<u8>);

#[tamblet]
impl Buffer for Bytes {
    async fn push(&mut self, byte: u8) -> usize {
        self.0.push(byte);
        self.0.len()
    }
    async fn last_mut(&mut self) -> Option<&mut u8> {
        suspend().await;
        self.0.last_mut()
    }
    async fn as_slice(&self) -> &[u8] {
        &self.0[..]
    }
}

#[test]
fn mutable_receivers_return_borrowed_data() {
    let mut buffer: Box<dyn Buffer> = Box::<Bytes>::default();
    block_on(async {
        assert_eq!(buffer.push(1).await, 1);
        assert_eq!(buffer.push(2).await, 2);
        if let Some(last) = buffer.last_mut().await {
            *last *= 50;
        }
        assert_eq!(buffer.as_slice().await, &[1, 100]);
    });
    let mut empty = Bytes::default();
    assert!(block_on(empty.last_mut()).is_none());
}

// ---------------------------------------------------------------------------
// `Result` and `?` with the user's own error type.

#[derive(Debug, PartialEq)]
enum ConfigError {
    Missing(String),
    BadNumber(String),
}

impl From<ParseIntError> for ConfigError {
    fn from(error: ParseIntError) -> Self {
        ConfigError::BadNumber(error.to_string())
    }
}

impl Display for ConfigError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            ConfigError::Missing(key) => write!(f, "missing key {key}"),
            ConfigError::BadNumber(why) => write!(f, "bad number: {why}"),
        }
    }
}

#[tamblet]
trait Config: Send + Sync {
    async fn raw(&self, key: &str) -> Result<String, ConfigError>;

    // Default method using `?` on a required method and on a std error that
    // converts through `From`.
    async fn number(&self, key: &str) -> Result<u16, ConfigError> {
        let text = self.raw(key).await?;
        let value: u16 = text.trim().parse()?;
        Ok(value)
    }

    async fn port_pair(&self) -> Result<(u16, u16), ConfigError> {
        Ok((self.number("low").await?, self.number("high").await?))
    }
}

struct Lines(Vec<(&'static str, &'static str)>);

#[tamblet]
impl Config for Lines {
    async fn raw(&self, key: &str) -> Result<String, ConfigError> {
        suspend().await;
        self.0
            .iter()
            .find(|(k, _)| *k == key)
            .map(|(_, v)| v.to_string())
            .ok_or_else(|| ConfigError::Missing(key.to_string()))
    }
}

#[test]
fn results_and_question_mark_with_custom_errors() {
    let good: Arc<dyn Config> = Arc::new(Lines(vec![("low", " 80"), ("high", "8080")]));
    let bad: Arc<dyn Config> = Arc::new(Lines(vec![("low", "eighty"), ("high", "1")]));
    let partial: Arc<dyn Config> = Arc::new(Lines(vec![("low", "1")]));
    let results: Vec<_> = [good, bad, partial]
        .into_iter()
        .map(|config| thread::spawn(move || block_on(config.port_pair())))
        .map(|worker| worker.join().unwrap())
        .collect();
    assert_eq!(results[0], Ok((80, 8080)));
    assert_eq!(
        results[1],
        Err(ConfigError::BadNumber(
            "invalid digit found in string".into()
        ))
    );
    assert_eq!(results[2], Err(ConfigError::Missing("high".into())));
    assert_eq!(
        results[2].as_ref().unwrap_err().to_string(),
        "missing key high"
    );
}

// ---------------------------------------------------------------------------
// Recursion through `Box<dyn Trait>`: an expression tree.

#[tamblet]
trait Expr: Send + Sync {
    async fn eval(&self, env: &HashMap<String, i64>) -> Result<i64, String>;
    fn show(&self) -> String;
}

struct Num(i64);
struct Var(&'static str);
enum Op {
    Add,
    Div,
}
struct Bin(Op, Box<dyn Expr>, Box<dyn Expr>);

#[tamblet]
impl Expr for Num {
    async fn eval(&self, _: &HashMap<String, i64>) -> Result<i64, String> {
        Ok(self.0)
    }
    fn show(&self) -> String {
        self.0.to_string()
    }
}

#[tamblet]
impl Expr for Var {
    async fn eval(&self, env: &HashMap<String, i64>) -> Result<i64, String> {
        env.get(self.0)
            .copied()
            .ok_or(format!("unbound {}", self.0))
    }
    fn show(&self) -> String {
        self.0.into()
    }
}

#[tamblet]
impl Expr for Bin {
    async fn eval(&self, env: &HashMap<String, i64>) -> Result<i64, String> {
        let Bin(op, left, right) = self;
        let (l, r) = (left.eval(env).await?, right.eval(env).await?);
        match op {
            Op::Add => Ok(l + r),
            Op::Div if r == 0 => Err(format!("division by zero in {}", self.show())),
            Op::Div => Ok(l / r),
        }
    }
    fn show(&self) -> String {
        let op = if matches!(self.0, Op::Add) { '+' } else { '/' };
        format!("({} {op} {})", self.1.show(), self.2.show())
    }
}

#[test]
fn recursion_through_boxed_trait_objects() {
    // ((x + 4) / (y + -2)), nested deeper on the left.
    let mut tree: Box<dyn Expr> = Box::new(Var("x"));
    for n in 0..50 {
        tree = Box::new(Bin(Op::Add, tree, Box::new(Num(n % 3))));
    }
    let tree = Bin(
        Op::Div,
        tree,
        Box::new(Bin(Op::Add, Box::new(Var("y")), Box::new(Num(-2)))),
    );
    let mut env = HashMap::new();
    env.insert("x".to_string(), 1);
    env.insert("y".to_string(), 4);
    // sum of n % 3 for n in 0..50 is 49.
    assert_eq!(block_on(tree.eval(&env)), Ok(25));
    env.insert("y".to_string(), 2);
    let error = block_on(tree.eval(&env)).unwrap_err();
    let shown = (0..50).fold("x".to_string(), |inner, n| format!("({inner} + {})", n % 3));
    let expected = format!("division by zero in ({shown} / (y + -2))");
    assert_eq!(error, expected);
    env.remove("x");
    assert_eq!(block_on(tree.eval(&env)), Err("unbound x".to_string()));
}

// ---------------------------------------------------------------------------
// Supertraits: default methods of a subtrait call the supertrait's async
// methods, and the object is shared across threads.

#[tamblet]
trait Named: Send + Sync {
    async fn name(&self) -> String;
}

#[tamblet]
trait Greeter: Named {
    const PUNCTUATION: char = '!';

    async fn greet(&self, whom: &str) -> String {
        let mut line = String::new();
        write!(line, "{} greets {whom}", self.name().await).unwrap();
        line.push(Self::PUNCTUATION);
        line
    }
}

struct Robot(usize);

#[tamblet]
impl Named for Robot {
    async fn name(&self) -> String {
        format!("robot-{}", self.0)
    }
}

impl Greeter for Robot {}

struct Butler;

#[tamblet]
impl Named for Butler {
    async fn name(&self) -> String {
        "Jeeves".into()
    }
}

#[tamblet]
impl Greeter for Butler {
    const PUNCTUATION: char = '.';
    async fn greet(&self, whom: &str) -> String {
        suspend().await;
        format!("Good evening, {whom}{}", Self::PUNCTUATION)
    }
}

#[test]
fn supertraits_and_default_methods() {
    assert_eq!(block_on(Robot(7).greet("you")), "robot-7 greets you!");
    assert_eq!(block_on(Butler.greet("sir")), "Good evening, sir.");

    // An associated const keeps `Greeter` off `dyn`; a generic function over it
    // is what a user writes, and it runs on worker threads.
    fn greet_on_thread<G: Greeter + 'static>(
        greeter: Arc<G>,
        whom: &'static str,
    ) -> thread::JoinHandle<String> {
        thread::spawn(move || block_on(greeter.greet(whom)))
    }
    let robot = greet_on_thread(Arc::new(Robot(1)), "a");
    let butler = greet_on_thread(Arc::new(Butler), "b");
    assert_eq!(robot.join().unwrap(), "robot-1 greets a!");
    assert_eq!(butler.join().unwrap(), "Good evening, b.");

    // The supertrait alone is object safe.
    let names: Vec<Box<dyn Named>> = vec![Box::new(Robot(2)), Box::new(Butler)];
    let all: Vec<String> = names.iter().map(|n| block_on(n.name())).collect();
    assert_eq!(all, ["robot-2", "Jeeves"]);
}

// ---------------------------------------------------------------------------
// Receivers: `self: Arc<Self>`, `self: Box<Self>`, `self: Pin<&mut Self>`,
// `mut self`.

#[tamblet]
trait Job: Send + Sync {
    async fn run(self: Arc<Self>) -> usize;
    async fn finish(self: Box<Self>) -> String;
    async fn step(self: Pin<&mut Self>) -> u32;
    async fn into_total(mut self, extra: usize) -> usize
    where
        Self: Sized;
}

struct Work {
    id: usize,
    done: Arc<AtomicUsize>,
    steps: u32,
}

#[tamblet]
impl Job for Work {
    async fn run(self: Arc<Self>) -> usize {
        suspend().await;
        self.done.fetch_add(self.id, Ordering::SeqCst) + self.id
    }
    async fn finish(self: Box<Self>) -> String {
        let Work { id, steps, .. } = *self;
        format!("job {id} after {steps} steps")
    }
    async fn step(self: Pin<&mut Self>) -> u32 {
        let this = self.get_mut();
        this.steps += 1;
        this.steps
    }
    async fn into_total(mut self, extra: usize) -> usize
    where
        Self: Sized,
    {
        self.id += extra;
        self.id
    }
}

#[test]
fn receivers_arc_box_pin_and_mut_self() {
    let done = Arc::new(AtomicUsize::new(0));
    let jobs: Vec<Arc<dyn Job>> = (1..=4)
        .map(|id| {
            Arc::new(Work {
                id,
                done: Arc::clone(&done),
                steps: 0,
            }) as Arc<dyn Job>
        })
        .collect();
    // `self: Arc<Self>` gives a `'static` future: spawn it as it is.
    let workers: Vec<_> = jobs
        .iter()
        .map(|job| {
            let future = Arc::clone(job).run();
            thread::spawn(move || block_on(future))
        })
        .collect();
    for worker in workers {
        worker.join().unwrap();
    }
    assert_eq!(done.load(Ordering::SeqCst), 10);

    let mut pinned: Pin<Box<dyn Job>> = Box::pin(Work {
        id: 9,
        done: Arc::clone(&done),
        steps: 0,
    });
    assert_eq!(block_on(pinned.as_mut().step()), 1);
    assert_eq!(block_on(pinned.as_mut().step()), 2);

    let mut work = Work {
        id: 5,
        done: Arc::clone(&done),
        steps: 0,
    };
    assert_eq!(block_on(Pin::new(&mut work).step()), 1);
    let boxed: Box<dyn Job> = Box::new(work);
    assert_eq!(block_on(boxed.finish()), "job 5 after 1 steps");

    assert_eq!(
        block_on(
            Work {
                id: 1,
                done,
                steps: 0
            }
            .into_total(41)
        ),
        42
    );
}

// ---------------------------------------------------------------------------
// Argument patterns and attributes on arguments.

#[derive(Clone, Copy)]
struct Point {
    x: i32,
    y: i32,
}

#[tamblet]
trait Geometry {
    async fn manhattan(&self, from: Point, to: Point) -> i32;
    async fn shift(&self, (dx, dy): (i32, i32), point: Point) -> Point;
    async fn label(&self, _: u8, ref name: String, mut count: usize) -> String;
    async fn area(&self, size: &(i32, i32), Point { x, y: _ }: Point) -> i32;
    async fn tagged(
        &self,
        #[cfg(any())] never: u8,
        #[cfg(not(any()))] always: u8,
        #[allow(unused)] names: &[u8],
    ) -> u8;
}

struct Plane;

#[tamblet]
impl Geometry for Plane {
    async fn manhattan(&self, Point { x: x1, y: y1 }: Point, Point { x: x2, y: y2 }: Point) -> i32 {
        (x1 - x2).abs() + (y1 - y2).abs()
    }
    async fn shift(&self, (dx, dy): (i32, i32), mut point: Point) -> Point {
        suspend().await;
        point.x += dx;
        point.y += dy;
        point
    }
    async fn label(&self, _: u8, ref name: String, mut count: usize) -> String {
        let mut out = String::new();
        while count > 0 {
            out.push_str(&name);
            count -= 1;
        }
        out
    }
    async fn area(&self, &(w, h): &(i32, i32), Point { x, y: _ }: Point) -> i32 {
        w * h + x
    }
    async fn tagged(
        &self,
        #[cfg(any())] never: u8,
        #[cfg(not(any()))] always: u8,
        #[allow(unused)] names: &[u8],
    ) -> u8 {
        always * 2 + names.len() as u8
    }
}

#[test]
fn argument_patterns_and_attributes() {
    let plane: &dyn Geometry = &Plane;
    block_on(async {
        assert_eq!(
            plane
                .manhattan(Point { x: 1, y: 2 }, Point { x: -2, y: 6 })
                .await,
            7
        );
        let moved = plane.shift((3, -1), Point { x: 1, y: 1 }).await;
        assert_eq!((moved.x, moved.y), (4, 0));
        assert_eq!(plane.label(0, "ab".into(), 3).await, "ababab");
        assert_eq!(plane.area(&(3, 4), Point { x: 5, y: 100 }).await, 17);
        assert_eq!(plane.tagged(20, &[1, 2]).await, 42);
    });
}

// ---------------------------------------------------------------------------
// `unsafe` methods, plain fns, consts and types next to async fns.

#[tamblet]
trait RawStore: Sync {
    type Cell;
    const WIDTH: usize;
    fn len(&self) -> usize;

    /// # Safety
    /// `index` must be below `len()`.
    async unsafe fn read_unchecked(&self, index: usize) -> u8;

    async fn read(&self, index: usize) -> Option<u8> {
        if index < self.len() {
            // SAFETY: checked just above.
            Some(unsafe { self.read_unchecked(index) }.await)
        } else {
            None
        }
    }
}

struct Rom(&'static [u8]);

#[tamblet]
impl RawStore for Rom {
    type Cell = u8;
    const WIDTH: usize = 1;
    fn len(&self) -> usize {
        self.0.len()
    }
    async unsafe fn read_unchecked(&self, index: usize) -> u8 {
        *self.0.get_unchecked(index)
    }
}

#[test]
fn unsafe_methods_among_plain_items() {
    let rom = Rom(b"tamblet");
    assert_eq!(<Rom as RawStore>::WIDTH, 1);
    let cell: <Rom as RawStore>::Cell = block_on(rom.read(2)).unwrap();
    assert_eq!(cell, b'm');
    assert_eq!(block_on(rom.read(7)), None);
    // SAFETY: 6 < 7.
    assert_eq!(block_on(unsafe { rom.read_unchecked(6) }), b't');
}

// ---------------------------------------------------------------------------
// Macros, closures and async blocks in bodies, all capturing `self`.

macro_rules! twice {
    ($e:expr) => {
        ($e) * 2
    };
}

#[tamblet]
trait Report {
    async fn render(&self, rows: Vec<(String, u32)>) -> String;
    async fn scaled(&self, values: Vec<u32>) -> Vec<u32>;
}

struct Table {
    title: String,
    factor: u32,
}

#[tamblet]
impl Report for Table {
    async fn render(&self, rows: Vec<(String, u32)>) -> String {
        let mut out = String::new();
        writeln!(out, "# {}", self.title).unwrap();
        let cells = vec![self.factor; rows.len()];
        for ((name, value), factor) in rows.iter().zip(cells) {
            let mark = if matches!(value, 0) { "-" } else { "+" };
            writeln!(
                out,
                "{mark} {name}: {}",
                twice!(self.factor) * value / factor
            )
            .unwrap();
        }
        assert!(!self.title.is_empty(), "table {} has no title", self.title);
        out
    }

    async fn scaled(&self, values: Vec<u32>) -> Vec<u32> {
        let scale = |v: u32| v * self.factor;
        let nested = |vs: &[u32]| {
            vs.iter()
                .map(|&v| scale(v) + self.factor)
                .collect::<Vec<_>>()
        };
        let borrowed = async { nested(&values) };
        let mut result = borrowed.await;
        let owned_title = self.title.clone();
        let tail = async move { owned_title.len() as u32 };
        result.push(tail.await);
        result
    }
}

#[test]
fn macros_closures_and_async_blocks_in_bodies() {
    let table: Box<dyn Report + Sync> = Box::new(Table {
        title: "sums".into(),
        factor: 3,
    });
    let text = block_on(table.render(vec![("a".into(), 1), ("b".into(), 0)]));
    assert_eq!(text, "# sums\n+ a: 2\n- b: 0\n");
    assert_eq!(block_on(table.scaled(vec![1, 2])), vec![6, 9, 4]);
}

// ---------------------------------------------------------------------------
// Traits in modules with restricted visibility; generic impls.

mod display {
    use super::*;

    #[tamblet]
    pub(crate) trait Show {
        async fn show(&self, width: usize) -> String;
    }

    pub(crate) struct Wrapper<T>(pub(crate) T);

    #[tamblet]
    impl<T: Display + Send + Sync> Show for Wrapper<T> {
        async fn show(&self, width: usize) -> String {
            format!("[{:>width$}]", self.0)
        }
    }

    #[tamblet]
    impl<T: Show + Sync + ?Sized> Show for Vec<Box<T>> {
        async fn show(&self, width: usize) -> String {
            let mut parts = Vec::new();
            for item in self {
                parts.push(item.show(width).await);
            }
            parts.join(",")
        }
    }
}

#[test]
fn restricted_visibility_and_generic_impls() {
    use display::{Show, Wrapper};
    let items: Vec<Box<dyn Show + Sync>> = vec![
        Box::new(Wrapper(7)),
        Box::new(Wrapper("ab")),
        Box::new(Wrapper(1.5)),
    ];
    assert_eq!(block_on(items.show(4)), "[   7],[  ab],[ 1.5]");
    let nested: Vec<Box<Vec<Box<dyn Show + Sync>>>> = vec![Box::new(items)];
    assert_eq!(block_on(nested.show(1)), "[7],[ab],[1.5]");
}

// ---------------------------------------------------------------------------
// Object safety in practice: a router over `Vec<Box<dyn Handler>>`.

#[derive(Debug, Clone, PartialEq)]
struct Request {
    path: String,
    body: Vec<u8>,
}

#[tamblet]
trait Handler: Send + Sync {
    fn matches(&self, request: &Request) -> bool;
    async fn handle(&self, request: Request) -> Result<String, u16>;
}

struct Echo;
struct Length(Mutex<usize>);
struct Fail(u16);

#[tamblet]
impl Handler for Echo {
    fn matches(&self, request: &Request) -> bool {
        request.path.starts_with("/echo")
    }
    async fn handle(&self, Request { body, .. }: Request) -> Result<String, u16> {
        String::from_utf8(body).map_err(|_| 400)
    }
}

#[tamblet]
impl Handler for Length {
    fn matches(&self, request: &Request) -> bool {
        request.path == "/len"
    }
    async fn handle(&self, request: Request) -> Result<String, u16> {
        suspend().await;
        let mut total = self.0.lock().unwrap();
        *total += request.body.len();
        Ok(total.to_string())
    }
}

#[tamblet]
impl Handler for Fail {
    fn matches(&self, _: &Request) -> bool {
        true
    }
    async fn handle(&self, _request: Request) -> Result<String, u16> {
        Err(self.0)
    }
}

struct Router(Vec<Box<dyn Handler>>);

impl Router {
    async fn dispatch(&self, request: Request) -> Result<String, u16> {
        match self.0.iter().find(|h| h.matches(&request)) {
            Some(handler) => handler.handle(request).await,
            None => Err(404),
        }
    }
}

#[test]
fn router_over_boxed_handlers_on_many_threads() {
    let router = Arc::new(Router(vec![
        Box::new(Echo),
        Box::new(Length(Mutex::new(0))),
        Box::new(Fail(503)),
    ]));
    let request = |path: &str, body: &[u8]| Request {
        path: path.to_string(),
        body: body.to_vec(),
    };
    assert_eq!(
        block_on(router.dispatch(request("/echo/x", b"hi"))),
        Ok("hi".into())
    );
    assert_eq!(
        block_on(router.dispatch(request("/echo", &[0xff]))),
        Err(400)
    );
    assert_eq!(block_on(router.dispatch(request("/other", b""))), Err(503));

    let workers: Vec<_> = (0..8)
        .map(|_| {
            let router = Arc::clone(&router);
            thread::spawn(move || {
                block_on(router.dispatch(Request {
                    path: "/len".into(),
                    body: vec![1; 5],
                }))
            })
        })
        .collect();
    let mut totals: Vec<usize> = workers
        .into_iter()
        .map(|w| w.join().unwrap().unwrap().parse().unwrap())
        .collect();
    totals.sort();
    assert_eq!(totals, (1..=8).map(|n| n * 5).collect::<Vec<_>>());
}

// ---------------------------------------------------------------------------
// Default methods of a subtrait, one per receiver kind, called through
// trait objects whose `Send`/`Sync` come from the supertrait.

#[tamblet]
trait Base: Send + Sync {
    async fn base(&self) -> u32;
}

#[tamblet]
trait Layered: Base {
    async fn by_ref(&self) -> u32 {
        self.base().await + 1
    }
    async fn by_arc(self: Arc<Self>) -> u32 {
        self.base().await + 2
    }
    async fn by_mut(&mut self) -> u32 {
        self.base().await + 3
    }
    async fn by_box(self: Box<Self>) -> u32 {
        self.base().await + 4
    }
}

struct Ten;

#[tamblet]
impl Base for Ten {
    async fn base(&self) -> u32 {
        suspend().await;
        10
    }
}

impl Layered for Ten {}

#[test]
fn subtrait_defaults_for_every_receiver_through_dyn() {
    let shared: Arc<dyn Layered> = Arc::new(Ten);
    let mut owned: Box<dyn Layered> = Box::new(Ten);
    let by_ref = block_on(shared.by_ref());
    let by_mut = block_on(owned.by_mut());
    // The `Arc` and `Box` futures own their object: run them elsewhere.
    let (arc_future, box_future) = (Arc::clone(&shared).by_arc(), owned.by_box());
    let by_arc = thread::spawn(move || block_on(arc_future)).join().unwrap();
    let by_box = thread::spawn(move || block_on(box_future)).join().unwrap();
    assert_eq!([by_ref, by_arc, by_mut, by_box], [11, 12, 13, 14]);
}

// ---------------------------------------------------------------------------
// A middleware chain: each layer gets the request and a `&dyn Next` for the
// rest of the chain, as web frameworks do.

#[tamblet]
trait Next: Send + Sync {
    async fn run(&self, request: String) -> String;
}

#[tamblet]
trait Middleware: Send + Sync {
    async fn call(&self, request: String, next: &dyn Next) -> String;
}

struct Chain<'m> {
    layers: &'m [Box<dyn Middleware>],
    endpoint: &'m (dyn Fn(&str) -> String + Sync),
}

#[tamblet]
impl Next for Chain<'_> {
    async fn run(&self, request: String) -> String {
        match self.layers.split_first() {
            Some((layer, rest)) => {
                let rest = Chain {
                    layers: rest,
                    endpoint: self.endpoint,
                };
                layer.call(request, &rest).await
            }
            None => (self.endpoint)(&request),
        }
    }
}

struct Prefix(&'static str);
struct Upper;
struct ShortCircuit;

#[tamblet]
impl Middleware for Prefix {
    async fn call(&self, request: String, next: &dyn Next) -> String {
        let response = next.run(format!("{}{request}", self.0)).await;
        format!("{response}<{}", self.0)
    }
}

#[tamblet]
impl Middleware for Upper {
    async fn call(&self, request: String, next: &dyn Next) -> String {
        suspend().await;
        next.run(request.to_uppercase()).await
    }
}

#[tamblet]
impl Middleware for ShortCircuit {
    async fn call(&self, request: String, next: &dyn Next) -> String {
        if request.contains("STOP") {
            return "stopped".to_string();
        }
        next.run(request).await
    }
}

#[test]
fn middleware_chain_with_dyn_next() {
    let layers: Vec<Box<dyn Middleware>> = vec![
        Box::new(Prefix("a:")),
        Box::new(Upper),
        Box::new(ShortCircuit),
    ];
    let endpoint = |request: &str| format!("[{request}]");
    let chain = Chain {
        layers: &layers,
        endpoint: &endpoint,
    };
    let responses: Vec<String> = thread::scope(|s| {
        let chain = &chain;
        let workers: Vec<_> = ["x", "stop"]
            .iter()
            .map(|r| s.spawn(move || block_on(chain.run(r.to_string()))))
            .collect();
        workers.into_iter().map(|w| w.join().unwrap()).collect()
    });
    assert_eq!(responses, ["[A:X]<a:", "stopped<a:"]);
}
