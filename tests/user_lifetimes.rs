//! User programs about borrowing: traits with lifetime parameters, methods
//! whose explicit lifetimes tie arguments to results, `impl Trait`
//! arguments (iterators, closures), and generic traits whose futures hold
//! the trait's own type parameters.

mod user_support;

use std::collections::HashMap;
use std::fmt::Debug;
use std::sync::Mutex;
use std::thread;

use tamblet::tamblet;
use user_support::{block_on, suspend};

// ---------------------------------------------------------------------------
// A parser combinator library over `trait Parser<'a>`: the results borrow
// from the input, never from the parser.

#[derive(Debug, PartialEq)]
struct ParseError {
    at: usize,
    expected: String,
}

type Parsed<'a, T> = Result<(T, &'a str), ParseError>;

#[tamblet]
trait Parser<'a>: Send + Sync {
    async fn parse(&self, input: &'a str) -> Parsed<'a, &'a str>;

    // Default method: run the parser as often as it matches.
    async fn many(&self, mut input: &'a str) -> (Vec<&'a str>, &'a str) {
        let mut found = Vec::new();
        while let Ok((token, rest)) = self.parse(input).await {
            if rest.len() == input.len() {
                break;
            }
            found.push(token);
            input = rest;
        }
        (found, input)
    }
}

struct Tag(&'static str);
struct While(fn(char) -> bool, &'static str);
struct Either(Box<dyn for<'x> Parser<'x>>, Box<dyn for<'x> Parser<'x>>);

#[tamblet]
impl<'a> Parser<'a> for Tag {
    async fn parse(&self, input: &'a str) -> Parsed<'a, &'a str> {
        suspend().await;
        match input.strip_prefix(self.0) {
            Some(rest) => Ok((&input[..self.0.len()], rest)),
            None => Err(ParseError {
                at: 0,
                expected: format!("{:?}", self.0),
            }),
        }
    }
}

#[tamblet]
impl<'a> Parser<'a> for While {
    async fn parse(&self, input: &'a str) -> Parsed<'a, &'a str> {
        let end = input.find(|c| !(self.0)(c)).unwrap_or(input.len());
        if end == 0 {
            return Err(ParseError {
                at: 0,
                expected: self.1.to_string(),
            });
        }
        Ok(input.split_at(end))
    }
}

#[tamblet]
impl<'a> Parser<'a> for Either {
    async fn parse(&self, input: &'a str) -> Parsed<'a, &'a str> {
        match self.0.parse(input).await {
            Ok(done) => Ok(done),
            Err(first) => self.1.parse(input).await.map_err(|second| ParseError {
                at: first.at.max(second.at),
                expected: format!("{} or {}", first.expected, second.expected),
            }),
        }
    }
}

fn token_parser() -> Box<dyn for<'x> Parser<'x>> {
    let word = Box::new(While(char::is_alphabetic, "a word"));
    let space = Box::new(While(char::is_whitespace, "space"));
    let arrow = Box::new(Tag("->"));
    Box::new(Either(word, Box::new(Either(space, arrow))))
}

#[test]
fn parsers_with_a_trait_lifetime() {
    // The input is a local String: every token borrows it, not the parser.
    let source = String::from("fn -> value ?rest");
    let tokens = {
        let parser = token_parser();
        block_on(parser.many(&source))
    };
    assert_eq!(tokens, (vec!["fn", " ", "->", " ", "value", " "], "?rest"));

    let parser = token_parser();
    let error = block_on(parser.parse("?")).unwrap_err();
    assert_eq!(error.expected, "a word or space or \"->\"");

    // A parser for every input lifetime, shared with other threads.
    let any: &dyn for<'x> Parser<'x> = &Tag("ab");
    thread::scope(|s| {
        let worker = s.spawn(|| {
            let local = String::from("abc");
            block_on(any.parse(&local)).map(|(t, r)| (t.to_string(), r.to_string()))
        });
        assert_eq!(
            worker.join().unwrap(),
            Ok(("ab".to_string(), "c".to_string()))
        );
    });
}

// ---------------------------------------------------------------------------
// Explicit lifetimes on methods tie arguments and results together.

#[derive(Debug)]
struct Record {
    fields: HashMap<String, String>,
}

#[tamblet]
trait Lookup {
    async fn pick<'a>(&'a self, fallback: &'a str) -> &'a str;
    async fn longest<'a, 'b: 'a>(&self, short: &'a str, long: &'b str) -> &'a str;
    async fn field<'r, 'k>(&self, record: &'r Record, key: &'k str) -> Option<&'r str>
    where
        'r: 'k;
    async fn first_word(&self, text: &str) -> usize;
}

struct Preferred(String);

#[tamblet]
impl Lookup for Preferred {
    async fn pick<'a>(&'a self, fallback: &'a str) -> &'a str {
        if self.0.is_empty() {
            fallback
        } else {
            &self.0
        }
    }
    async fn longest<'a, 'b: 'a>(&self, short: &'a str, long: &'b str) -> &'a str {
        suspend().await;
        if long.len() > short.len() {
            long
        } else {
            short
        }
    }
    async fn field<'r, 'k>(&self, record: &'r Record, key: &'k str) -> Option<&'r str>
    where
        'r: 'k,
    {
        record
            .fields
            .get(key)
            .or_else(|| record.fields.get(&self.0))
            .map(String::as_str)
    }
    async fn first_word(&self, text: &str) -> usize {
        text.split(' ').next().map_or(0, str::len)
    }
}

#[test]
fn explicit_lifetimes_tie_arguments_to_results() {
    let set: Box<dyn Lookup + Sync> = Box::new(Preferred("name".into()));
    let unset: Box<dyn Lookup + Sync> = Box::new(Preferred(String::new()));
    let record = Record {
        fields: HashMap::from([("name".to_string(), "ada".to_string())]),
    };
    block_on(async {
        let fallback = String::from("anon");
        assert_eq!(set.pick(&fallback).await, "name");
        assert_eq!(unset.pick(&fallback).await, "anon");
        let long = String::from("longer");
        assert_eq!(set.longest("ab", &long).await, "longer");
        // The result outlives the key it was looked up with.
        let found = {
            let key = String::from("missing");
            set.field(&record, &key).await
        };
        assert_eq!(found, Some("ada"));
        assert_eq!(unset.field(&record, "missing").await, None);
        assert_eq!(set.first_word("hello world").await, 5);
    });
}

// ---------------------------------------------------------------------------
// A borrowed view type with an elided lifetime in the argument.

struct View<'s> {
    lines: Vec<&'s str>,
}

#[tamblet]
trait Index {
    async fn count(&self, view: View<'_>, needle: &str) -> usize;
    async fn longest_line<'s>(&self, view: View<'s>) -> Option<&'s str>;
}

struct CaseInsensitive;

#[tamblet]
impl Index for CaseInsensitive {
    async fn count(&self, View { lines }: View<'_>, needle: &str) -> usize {
        let needle = needle.to_lowercase();
        lines
            .iter()
            .filter(|l| l.to_lowercase().contains(&needle))
            .count()
    }
    async fn longest_line<'s>(&self, view: View<'s>) -> Option<&'s str> {
        suspend().await;
        view.lines.into_iter().max_by_key(|l| l.len())
    }
}

#[test]
fn borrowed_views_as_arguments() {
    let text = String::from("Alpha beta\nGAMMA alpha\ndelta");
    let index: &dyn Index = &CaseInsensitive;
    let view = || View {
        lines: text.lines().collect(),
    };
    assert_eq!(block_on(index.count(view(), "ALPHA")), 2);
    assert_eq!(block_on(index.longest_line(view())), Some("GAMMA alpha"));
    assert_eq!(block_on(index.longest_line(View { lines: vec![] })), None);
}

// ---------------------------------------------------------------------------
// `impl Trait` arguments: iterators and closures.

#[tamblet]
trait Checksum {
    async fn sum(&self, bytes: impl Iterator<Item = u8> + Send) -> u32
    where
        Self: Sized;
    async fn with_seed(&self, seed: impl FnOnce() -> u8 + Send, bytes: &[u8]) -> u32
    where
        Self: Sized;
    // The closure's argument lifetime is written as a binder: an elided one
    // would be named after the method's arguments like any other elision.
    async fn measure(
        &self,
        words: &[&str],
        len: impl for<'w> Fn(&'w str) -> usize + Send + Sync,
    ) -> usize
    where
        Self: Sized,
    {
        let mut total = 0;
        for word in words {
            suspend().await;
            total += len(word);
        }
        total
    }
}

struct Adler;

#[tamblet]
impl Checksum for Adler {
    async fn sum(&self, bytes: impl Iterator<Item = u8> + Send) -> u32
    where
        Self: Sized,
    {
        let (mut a, mut b) = (1u32, 0u32);
        for byte in bytes {
            suspend().await;
            a = (a + u32::from(byte)) % 65521;
            b = (b + a) % 65521;
        }
        (b << 16) | a
    }
    async fn with_seed(&self, seed: impl FnOnce() -> u8 + Send, bytes: &[u8]) -> u32
    where
        Self: Sized,
    {
        let first = seed();
        self.sum(std::iter::once(first).chain(bytes.iter().copied()))
            .await
    }
}

#[test]
fn impl_trait_arguments_iterators_and_closures() {
    // Adler-32 of "Wikipedia" is 0x11E60398.
    assert_eq!(block_on(Adler.sum("Wikipedia".bytes())), 0x11E6_0398);
    let owned = vec![b'i', b'k', b'i'];
    let seed = String::from("W");
    let sum = block_on(Adler.with_seed(move || seed.as_bytes()[0], &owned));
    assert_eq!(sum, block_on(Adler.sum("Wiki".bytes())));
    // A closure that borrows a local, run on another thread.
    let extra = 10;
    let measured = thread::scope(|s| {
        s.spawn(|| block_on(Adler.measure(&["ab", "cde"], |w| w.len() + extra)))
            .join()
            .unwrap()
    });
    assert_eq!(measured, 25);
}

// ---------------------------------------------------------------------------
// Generic traits whose futures hold the trait's type parameter. A default
// method that moves a `T` into its future needs `T` to outlive the future;
// the trait says so with `'static`.

#[tamblet]
trait Sink<T: Send + 'static>: Sync {
    async fn send(&self, item: T) -> bool;

    async fn send_all(&self, items: Vec<T>) -> usize {
        let mut accepted = 0;
        for item in items {
            if self.send(item).await {
                accepted += 1;
            }
        }
        accepted
    }
}

struct Bounded<T> {
    items: Mutex<Vec<T>>,
    capacity: usize,
}

#[tamblet]
impl<T: Send + Debug + 'static> Sink<T> for Bounded<T> {
    async fn send(&self, item: T) -> bool {
        suspend().await;
        let mut items = self.items.lock().unwrap();
        if items.len() == self.capacity {
            return false;
        }
        items.push(item);
        true
    }
}

struct Logger(Mutex<Vec<String>>);

#[tamblet]
impl<T: Send + Debug + 'static> Sink<T> for Logger {
    async fn send(&self, item: T) -> bool {
        self.0.lock().unwrap().push(format!("{item:?}"));
        true
    }
}

#[test]
fn generic_sinks_through_dyn_and_threads() {
    let bounded = Bounded {
        items: Mutex::new(Vec::new()),
        capacity: 3,
    };
    let logger = Logger(Mutex::new(Vec::new()));
    let sinks: [&dyn Sink<(u8, &'static str)>; 2] = [&bounded, &logger];
    let accepted: Vec<usize> = thread::scope(|s| {
        let workers: Vec<_> = sinks
            .iter()
            .map(|sink| {
                s.spawn(move || {
                    block_on(sink.send_all(vec![(1, "a"), (2, "b"), (3, "c"), (4, "d")]))
                })
            })
            .collect();
        workers.into_iter().map(|w| w.join().unwrap()).collect()
    });
    assert_eq!(accepted, [3, 4]);
    assert_eq!(
        *bounded.items.lock().unwrap(),
        [(1, "a"), (2, "b"), (3, "c")]
    );
    assert_eq!(logger.0.lock().unwrap()[3], "(4, \"d\")");
    // The same logger takes other item types too.
    let as_string: &dyn Sink<String> = &logger;
    assert!(block_on(as_string.send("x".into())));
    assert_eq!(logger.0.lock().unwrap().len(), 5);
}

// ---------------------------------------------------------------------------
// Implementors that borrow: a struct over borrowed text and `&str` itself,
// used as non-`'static` trait objects.

#[tamblet]
trait Search: Sync {
    async fn lines_with(&self, needle: &str) -> Vec<usize>;
}

struct Borrowed<'t> {
    text: &'t str,
}

#[tamblet]
impl<'t> Search for Borrowed<'t> {
    async fn lines_with(&self, needle: &str) -> Vec<usize> {
        let text: &'t str = self.text;
        suspend().await;
        text.lines()
            .enumerate()
            .filter(|(_, l)| l.contains(needle))
            .map(|(n, _)| n)
            .collect()
    }
}

#[tamblet]
impl Search for &str {
    async fn lines_with(&self, needle: &str) -> Vec<usize> {
        Borrowed { text: self }.lines_with(needle).await
    }
}

#[test]
fn borrowing_implementors_as_non_static_objects() {
    let text = String::from("one\ntwo\nthree\ntwenty");
    let slice: &str = &text;
    let searches: Vec<Box<dyn Search + '_>> =
        vec![Box::new(Borrowed { text: &text }), Box::new(slice)];
    let found: Vec<Vec<usize>> = thread::scope(|s| {
        let workers: Vec<_> = searches
            .iter()
            .map(|search| s.spawn(|| block_on(search.lines_with("tw"))))
            .collect();
        workers.into_iter().map(|w| w.join().unwrap()).collect()
    });
    assert_eq!(found, [vec![1, 3], vec![1, 3]]);
}
