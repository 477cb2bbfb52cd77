// Structs, enums, unions, modules, use trees, extern crates and blocks,
// statics, and whole files: printed back token for token, with the layouts of
// nodes.def, and errors at the offending token.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "syntax/parser.h"
#include "syntax/print.h"
#include "syntax/vec.h"
#include "tests/cpp/grammar_support.h"

namespace tamblet::testing {
namespace {

// Both constants are entry points handed to the shared helpers. This one reads a single item, so
// each string paired with it must hold exactly one, including its attributes and visibility. Text
// with several items belongs with kFile below.
const Production kItem = item_production();
// Wraps the member function so that it can be passed around like the value from item_production().
// The lambda captures nothing, so sharing it between tests carries no state from one parse to the
// next.
const Production kFile = [](Parser& p) { return p.parse_file(); };

// A round trip shows that each token survives parsing and printing, in order. It can't show that
// the tokens landed in the right nodes, since a wrong tree may print the same text. A new syntax
// form therefore needs an entry here and, where its layout matters, a dump in the next test.
TEST(ItemGrammar, PrintsBackDataTypesModulesImportsAndStatics) {
  // Every literal must end with a comma, because C++ joins adjacent literals: without it, "use a;"
  // and "use a::b;" would become one case holding two items. Many entries come in pairs that
  // differ by one optional part, such as the trailing comma in `struct S { a: u8, }`, so that both
  // the short and the long form stay covered.
  const char* cases[] = {
      // structs
      "struct S;", "pub struct S;", "struct S {}", "struct S { a: u8 }", "struct S { a: u8, }",
      "struct S { pub a: u8, pub(crate) b: Vec<u8>, #[serde(skip)] c: () }", "struct S();",
      "struct S(u8);", "struct S(pub u8, pub(super) u16,);", "struct S<T>(T) where T: Copy;",
      "struct S<'a, T: 'a + ?Sized> { r: &'a T }", "struct S<T> where T: Clone { t: T }",
      "struct S<T> where T: Clone;", "struct S<const N: usize>([u8; N]);",
      "struct S(unsafe fn(), extern \"C\" fn(u8));", "struct S { unsafe a: u8 }",
      "struct S { a: u8 = 1, b: Vec<u8> = Vec::new() }", "#[derive(Debug)] #[repr(C)] struct S { x: i32 }",
      "struct r#type;",
      // enums
      "enum E {}", "enum E { A }", "enum E { A, B, }", "enum E { A(u8), B { x: u8 }, C }",
      "enum E { A = 1, B = 1 << 2, C = -3 }", "#[repr(u8)] enum E { #[default] A = 0 }",
      "pub enum Option<T> { None, Some(T) }", "enum E<T> where T: Copy { A(T) }",
      "enum E { A { #[cfg(x)] a: u8, b: u16 }, B(#[a] u8) }",
      // unions
      "union U { a: u8, b: f32 }", "pub union U<T: Copy> where T: Clone { t: T, u: () }",
      // modules
      "mod m;", "pub mod m;", "mod m {}", "mod m { fn f() {} struct S; }",
      "mod m { #![allow(dead_code)] use super::*; }", "#[cfg(test)] mod tests { #[test] fn t() {} }",
      "unsafe mod m {}", "pub(crate) mod m { pub(super) mod n {} }",
      // use trees
      "use a;", "use a::b;", "use ::a::b;", "use a::*;", "use a::{b, c};", "use a::{b, c,};",
      "use a::{self, b::{c, d as e}, f::*};", "use a as b;", "use a as _;", "use {a, b};",
      "use ::{a, b};", "use a::{};", "pub use crate::x;", "pub(crate) use super::super::y;",
      "use self::a;", "use r#type::r#fn;", "use std::{collections::{HashMap, HashSet}, io::{self, Read as _}};",
      // extern crates
      "extern crate alloc;", "extern crate std as core;", "pub extern crate a as _;",
      "extern crate self as this;", "#[macro_use] extern crate log;",
      // extern blocks
      "extern {}", "extern \"C\" {}", "extern \"C\" { fn f(x: u8) -> u8; }",
      "extern \"C\" { #![link(name = \"m\")] pub fn sqrt(x: f64) -> f64; static errno: i32; }",
      "unsafe extern \"C\" { pub safe fn f(); pub unsafe fn g(); safe static A: u8; pub unsafe static mut B: u8; }",
      "extern \"C\" { type Opaque; fn printf(fmt: *const u8, ...) -> i32; }",
      "extern \"C\" { m!(); }", "#[link(name = \"z\")] extern \"system\" { fn f(); }",
      // statics
      "static X: u8 = 1;", "pub static mut X: [u8; 4] = [0; 4];", "static X: &str = \"a\";",
      "static F: fn() = || {};", "static X: Mutex<Vec<u8>> = Mutex::new(Vec::new());",
  };
  for (const char* c : cases) expect_round_trip(c, kItem);
}

// In a dump, a node's own tokens stand on its line and its child nodes follow, indented by two
// more spaces. The order between tokens and child nodes is therefore not visible here; only the
// round trips check it.
TEST(ItemGrammar, BuildsTheLayoutsOfNodesDef) {
  // The `;` shows on the first line although the where clause precedes it in the source, since it
  // is a token of the Struct itself. A tuple struct puts its fields before the where clause, and
  // the order of the children keeps that. `pub` belongs to the Field, not to the FieldsTuple.
  EXPECT_EQ(dump_of("struct S<T>(pub T) where T: Copy;", kItem),
            "Struct `struct` `S` `;`\n"
            "  Generics `<` `>`\n"
            "    TypeParam `T`\n"
            "  FieldsTuple `(` `)`\n"
            "    Field\n"
            "      Vis `pub`\n"
            "      TypePath\n"
            "        Path\n"
            "          PathSegment `T`\n"
            "  WhereClause `where`\n"
            "    PredType `:`\n"
            "      TypePath\n"
            "        Path\n"
            "          PathSegment `T`\n"
            "      Bounds\n"
            "        TraitBound\n"
            "          Path\n"
            "            PathSegment `Copy`\n");
  // The discriminant is a direct child of the Variant, after the fields: `A(u8) = 1` gives
  // FieldsTuple, then ExprLit, with `=` on the Variant's line. Variant `B` has no `=` and so no
  // expression. The one comma between the variants is a token of the Enum.
  EXPECT_EQ(dump_of("enum E { A(u8) = 1, B { x: u8 } }", kItem),
            "Enum `enum` `E` `{` `,` `}`\n"
            "  Variant `A` `=`\n"
            "    FieldsTuple `(` `)`\n"
            "      Field\n"
            "        TypePath\n"
            "          Path\n"
            "            PathSegment `u8`\n"
            "    ExprLit `1`\n"
            "  Variant `B`\n"
            "    FieldsNamed `{` `}`\n"
            "      Field `x` `:`\n"
            "        TypePath\n"
            "          Path\n"
            "            PathSegment `u8`\n");
  // A path inside a use tree is kept flat: the leading `::`, the name `a` and the next `::` are
  // plain tokens of one UseTree, with each `::` stored as two `:` tokens. Only the members of a
  // brace group become nested UseTree nodes, so this input has one outer tree and three inner
  // ones. Renames and `*` are tokens as well.
  EXPECT_EQ(dump_of("use ::a::{self, b as _, c::*};", kItem),
            "Use `use` `;`\n"
            "  UseTree `:` `:` `a` `:` `:` `{` `,` `,` `}`\n"
            "    UseTree `self`\n"
            "    UseTree `b` `as` `_`\n"
            "    UseTree `c` `:` `:` `*`\n");
  // Both names are bare tokens, so only `as` separates the crate's name from its local one. Code
  // that reads this node must look for `as` and not count tokens alone.
  EXPECT_EQ(dump_of("pub extern crate a as b;", kItem),
            "ExternCrate `extern` `crate` `a` `as` `b` `;`\n"
            "  Vis `pub`\n");
  // `unsafe` before the block belongs to the ForeignMod, while `safe` belongs to the Static inside
  // it. The ABI string is a token, not an expression node. A static in an extern block has no
  // value, so its line lacks the `=` seen in the next case.
  EXPECT_EQ(dump_of("unsafe extern \"C\" { safe static A: u8; }", kItem),
            "ForeignMod `unsafe` `extern` `\"C\"` `{` `}`\n"
            "  Static `safe` `static` `A` `:` `;`\n"
            "    TypePath\n"
            "      Path\n"
            "        PathSegment `u8`\n");
  // The child nodes keep source order: attribute, visibility, type, value. `pub` comes before
  // `static` in the input but is printed below it, because it sits in a Vis node.
  EXPECT_EQ(dump_of("#[a] pub static mut X: u8 = 0;", kItem),
            "Static `static` `mut` `X` `:` `=` `;`\n"
            "  Attr `#` `[` `]`\n"
            "    Path\n"
            "      PathSegment `a`\n"
            "  Vis `pub`\n"
            "  TypePath\n"
            "    Path\n"
            "      PathSegment `u8`\n"
            "  ExprLit `0`\n");
  // An inner attribute becomes an Attr child of the module, ahead of its items. Only the `!` token
  // tells it from an outer attribute, so code that moves or prints attributes has to look at that
  // token.
  EXPECT_EQ(dump_of("mod m { #![a] fn f() {} }", kItem),
            "Mod `mod` `m` `{` `}`\n"
            "  Attr `#` `!` `[` `]`\n"
            "    Path\n"
            "      PathSegment `a`\n"
            "  Fn\n"
            "    Signature `fn` `f` `(` `)`\n"
            "    Block `{` `}`\n");
}

TEST(ItemGrammar, ReportsWhatWasExpectedWhere) {
  // Each entry gives the input, the message, the text at which the error must point, and which
  // occurrence of that text is meant, counted from zero. `struct S(u8 u8);` needs 1, since the
  // first `u8` is valid and the second is the surprise. Where a brace group ends too soon, as in
  // `struct S { a }`, the message speaks of the end of input but points at the closing brace.
  const ErrorCase cases[] = {
      {"struct S", "unexpected end of input, expected `;`", "", 0},
      {"struct S(u8)", "unexpected end of input, expected `;`", "", 0},
      {"struct S { a }", "unexpected end of input, expected `:`", "}", 0},
      {"struct S { a: u8 b: u8 }", "expected `,` or `}`", "b", 0},
      {"struct S(u8 u8);", "expected `,` or `)`", "u8", 1},
      {"enum E { A B }", "expected `,` or `}`", "B", 0},
      {"union U;", "expected `{`", ";", 0},
      {"mod m", "unexpected end of input, expected `;` or `{`", "", 0},
      {"use a::;", "expected identifier, `*` or `{`", ";", 0},
      {"use a", "unexpected end of input, expected `;`", "", 0},
      {"use a::{b c};", "expected `,` or `}`", "c", 0},
      {"extern crate;", "expected identifier", ";", 0},
      {"static X = 1;", "expected `:`", "=", 0},
      {"static X: u8 = 1", "unexpected end of input, expected `;`", "", 0},
      {"extern \"C\" fn", "unexpected end of input, expected identifier", "", 0},
  };
  for (const ErrorCase& c : cases) expect_error(c, kItem);
}

// Guards the depth limit, which makes a deeply nested import fail with an ordinary error and not
// exhaust the call stack.
TEST(ItemGrammar, UseTreesNestBoundedly) {
  std::string deep = "use a";
  // Two rounds would give `use a::{a::{a`, which the next line closes with `}};`. The braces
  // always balance, so depth is the only thing wrong with the input.
  for (int i = 0; i < 10000; ++i) deep += "::{a";
  deep += std::string(10000, '}') + ";";
  Source src(deep);
  // The source has to load in spite of its 10000 nested groups; otherwise the test would stop here
  // and never reach the parser's own limit.
  ASSERT_TRUE(src.ok);
  Result<NodeId> r = parse_source(src, kItem);
  ASSERT_FALSE(r.ok());
  // The count includes the item itself: 2500 open groups plus 1 item make 2501 levels, the first
  // number above 2500. If the limit or the way levels are counted changes, both the total and the
  // breakdown in this text change with it.
  EXPECT_EQ(r.error().message,
            "nesting too deep: more than 2500 levels of syntax open here (2500 `use` groups, 1 item)");
}

// ---- whole files ----

constexpr std::string_view kLibraryFile = R"rust(
//! A small key-value store.
#![forbid(unsafe_code)]
#![cfg_attr(docsrs, feature(doc_cfg))]

extern crate alloc;

use alloc::{collections::BTreeMap, string::String, vec::Vec};
use core::{fmt, ops::Deref};

pub mod error {
    use core::fmt;

    #[derive(Debug, Clone, PartialEq, Eq)]
    #[non_exhaustive]
    pub enum Error {
        Missing(String),
        Corrupt { offset: usize, reason: &'static str },
        Io = 3,
    }

    impl fmt::Display for Error {
        fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
            match self {
                Error::Missing(key) => write!(f, "missing key {key}"),
                Error::Corrupt { offset, reason } => {
                    write!(f, "corrupt at {offset}: {reason}")
                }
                Error::Io => f.write_str("i/o"),
            }
        }
    }
}

/// The store.
#[derive(Default)]
pub struct Store<V> where V: Clone {
    map: BTreeMap<String, V>,
    hits: core::cell::Cell<u64>,
}

impl<V: Clone + fmt::Debug> Store<V> {
    pub const LIMIT: usize = 1 << 16;

    pub fn new() -> Self { Self { map: BTreeMap::new(), hits: Default::default() } }

    pub fn get(&self, key: &str) -> Result<&V, error::Error> {
        self.hits.set(self.hits.get() + 1);
        self.map.get(key).ok_or_else(|| error::Error::Missing(key.into()))
    }

    pub fn insert(&mut self, key: impl Into<String>, value: V) -> Option<V> {
        let key = key.into();
        if self.map.len() >= Self::LIMIT && !self.map.contains_key(&key) {
            return None;
        }
        self.map.insert(key, value)
    }

    pub fn retain<F>(&mut self, mut keep: F)
    where
        F: FnMut(&str, &V) -> bool,
    {
        let doomed: Vec<String> = self
            .map
            .iter()
            .filter_map(|(k, v)| if keep(k, v) { None } else { Some(k.clone()) })
            .collect();
        for k in &doomed {
            self.map.remove(k);
        }
    }

    pub fn largest(&self) -> Option<(&String, &V)>
    where
        V: Ord,
    {
        let mut best = None;
        'scan: for (k, v) in self.map.iter() {
            match best {
                None => best = Some((k, v)),
                Some((_, b)) if v > b => best = Some((k, v)),
                Some(_) => continue 'scan,
            }
        }
        best
    }
}

impl<V: Clone> Deref for Store<V> {
    type Target = BTreeMap<String, V>;
    fn deref(&self) -> &Self::Target { &self.map }
}

static GREETING: &str = "hello";
const MASKS: [u8; 4] = [0x1, 0x2, 0x4, 0x8];

macro_rules! square {
    ($x:expr) => { $x * $x };
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn round_trip() {
        let mut s = Store::<u32>::new();
        assert_eq!(s.insert("a", 1), None);
        assert_eq!(*s.get("a").unwrap(), 1);
        let total: u32 = (0..10).map(|i| square!(i)).sum();
        assert!(total > 0 && GREETING.len() == 5, "total = {}", total);
        let Some(&m) = MASKS.iter().max() else { panic!() };
        assert_eq!(m, 8);
    }
}
)rust";

// This text is only parsed and printed here, so its names need not resolve. It gathers forms that
// are easy to misread: in `while start.elapsed() < d {` the brace opens the loop body, not a
// struct literal, and the `>>>` after `Send` closes three separate generic lists. Half-open range
// patterns, a guarded `c @ 400..=499` binding and `&raw mut *x` are here too.
constexpr std::string_view kAsyncFile = R"rust(
use std::{future::Future, pin::Pin, sync::Arc, time::Duration};

pub trait Service: Send + Sync + 'static {
    type Error: std::error::Error + Send;
    async fn call(&self, req: Request<'_>) -> Result<Response, Self::Error>;
    fn name(&self) -> &'static str { "service" }
}

pub struct Request<'a> { pub path: &'a str, pub body: Vec<u8> }
pub struct Response(pub u16, pub Vec<u8>);

pub struct Retry<S> { inner: Arc<S>, attempts: u32, backoff: Duration }

impl<S: Service> Retry<S> {
    pub async fn run(&self, path: &str) -> Result<Response, S::Error> {
        let mut delay = self.backoff;
        let mut last = None;
        for attempt in 1..=self.attempts {
            let req = Request { path, body: Vec::with_capacity(0) };
            match self.inner.call(req).await {
                Ok(resp) if resp.0 < 500 => return Ok(resp),
                Ok(_) => {}
                Err(e) => last = Some(e),
            }
            if attempt < self.attempts {
                sleep(delay).await;
                delay = delay.saturating_mul(2).min(Duration::from_secs(30));
            }
        }
        Err(last.expect("at least one attempt"))
    }

    pub fn spawn_all(self: Arc<Self>, paths: Vec<String>) -> Vec<Pin<Box<dyn Future<Output = ()> + Send>>>
    where
        S::Error: 'static,
    {
        paths
            .into_iter()
            .map(|p| {
                let this = Arc::clone(&self);
                Box::pin(async move {
                    if let Err(e) = this.run(&p).await {
                        eprintln!("{p}: {e}");
                    }
                }) as Pin<Box<dyn Future<Output = ()> + Send>>
            })
            .collect()
    }
}

async fn sleep(d: Duration) {
    let start = std::time::Instant::now();
    while start.elapsed() < d {
        std::hint::spin_loop();
    }
}

pub fn classify(code: u16) -> &'static str {
    match code {
        100..=199 => "info",
        200..300 => "ok",
        300 | 301 | 302 => "redirect",
        c @ 400..=499 if c != 418 => "client",
        418 => "teapot",
        _ => "server",
    }
}

pub fn checksum(data: &[u8]) -> u32 {
    let (mut a, mut b) = (1u32, 0u32);
    for &byte in data {
        a = (a + byte as u32) % 65521;
        b = (b + a) % 65521;
    }
    b << 16 | a
}

#[cfg(unix)]
unsafe extern "C" {
    safe fn getpid() -> i32;
    pub static environ: *const *const u8;
}

pub fn raw_addr<T>(x: &mut T) -> *mut T { &raw mut *x }

pub fn first_word(s: &str) -> &str {
    let bytes = s.as_bytes();
    let end = bytes.iter().position(|&c| c == b' ').unwrap_or(bytes.len());
    &s[..end]
}
)rust";

// The two long texts check that items work side by side and with full function bodies. The short
// ones fix the lower bounds: a file may be empty, and it may hold inner attributes with no item
// after them.
TEST(FileGrammar, PrintsBackWholeFiles) {
  expect_round_trip(kLibraryFile, kFile);
  expect_round_trip(kAsyncFile, kFile);
  expect_round_trip("", kFile);
  expect_round_trip("#![no_std]", kFile);
}

// Checks that a file's attributes and items are direct children of one node, attributes first,
// with no wrapper around either group.
TEST(FileGrammar, HoldsInnerAttributesThenItems) {
  Source src("#![a] #![b] fn f() {} struct S;");
  ASSERT_TRUE(src.ok);
  Result<NodeId> r = parse_source(src, kFile);
  ASSERT_TRUE(r.ok()) << src.describe(r.error());
  Vec<std::string> kinds;
  // as_node() is called on each child without asking whether it is a token, which fits this input:
  // the `;` of `struct S;` belongs to the Struct node, so the file has no tokens of its own.
  for (const Child& c : src.tree.node(*r).children) kinds.emplace_back(node_kind_name(src.tree.kind(c.as_node())));
  EXPECT_EQ(kinds, (Vec<std::string>{"Attr", "Attr", "Fn", "Struct"}));
}

// The valid `fn g` after the broken statement must not hide the error or replace it with a later
// one.
TEST(FileGrammar, ReportsTheFirstErrorOfAFile) {
  Source src("fn f() { let x = ; }\nfn g() {}");
  ASSERT_TRUE(src.ok);
  Result<NodeId> r = parse_source(src, kFile);
  ASSERT_FALSE(r.ok());
  // The input has a single `;`, so occurrence 0 is the place where the value of `x` should begin.
  // Building the expected position with the same describe() keeps the test independent of how
  // positions are written.
  EXPECT_EQ(src.describe(r.error()), "expected expression at " + src.describe(src.span_of(";", 0)));
}

}  // namespace
}  // namespace tamblet::testing
