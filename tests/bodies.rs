//! Bodies that the rewriting moves into the future: default methods, `self`
//! in macros, early returns and `?`, cfg'd arguments, and `Box` resolved where
//! the method is written.

mod common;

use std::num::ParseIntError;

use common::{block_on, yield_now};
use tamblet::tamblet;

// ---- default methods: other methods, associated consts, `Self::new()` ----

#[tamblet]
trait Greeter {
    const GREETING: &'static str;
    fn new(name: &str) -> Self
    where
        Self: Sized;
    async fn name(&self) -> String;
    async fn greet(&self) -> String {
        let name = self.name().await;
        format!("{}, {}!", Self::GREETING, name)
    }
    async fn greet_fresh(name: String) -> String
    where
        Self: Sized + Sync,
    {
        Self::new(&name).greet().await
    }
}

struct English(String);

#[tamblet]
impl Greeter for English {
    const GREETING: &'static str = "Hello";
    fn new(name: &str) -> Self {
        English(name.to_owned())
    }
    async fn name(&self) -> String {
        yield_now().await;
        self.0.clone()
    }
}

#[test]
fn default_methods_use_other_methods_consts_and_constructors() {
    assert_eq!(block_on(English("Ann".into()).greet()), "Hello, Ann!");
    assert_eq!(block_on(English::greet_fresh("Bo".into())), "Hello, Bo!");
}

// ---- `self` inside macros ----

struct Account {
    owner: String,
    balance: i64,
}

#[tamblet]
trait Report {
    async fn report(&self) -> String;
    async fn check(&self, min: i64) -> bool;
}

#[tamblet]
impl Report for Account {
    async fn report(&self) -> String {
        macro_rules! balance {
            () => {
                self.balance
            };
        }
        let text = format!("{}: {}", self.owner, balance!());
        assert!(self.balance >= 0, "{} is overdrawn", self.owner);
        text
    }

    async fn check(&self, min: i64) -> bool {
        let above = |m: i64| self.balance >= m;
        debug_assert_eq!(above(min), self.balance >= min);
        yield_now().await;
        above(min)
    }
}

#[test]
fn self_in_format_assert_and_local_macros() {
    let acct = Account { owner: "Cy".into(), balance: 12 };
    assert_eq!(block_on(acct.report()), "Cy: 12");
    assert!(block_on(acct.check(10)));
    assert!(!block_on(acct.check(13)));
}

#[test]
#[should_panic(expected = "Dee is overdrawn")]
fn assert_inside_the_body_still_fires() {
    let acct = Account { owner: "Dee".into(), balance: -1 };
    block_on(acct.report());
}

// ---- `return` and `?` ----

#[tamblet]
trait Parse {
    async fn parse(&self, text: &str) -> Result<u32, ParseIntError>;
    async fn parse_or_zero(&self, text: &str) -> u32 {
        if let Ok(n) = self.parse(text).await {
            return n;
        }
        0
    }
    async fn nothing(&self, text: &str) {
        if text.is_empty() {
            return;
        }
        let _ = self.parse(text).await;
    }
}

struct Offset(u32);

#[tamblet]
impl Parse for Offset {
    async fn parse(&self, text: &str) -> Result<u32, ParseIntError> {
        if text == "max" {
            return Ok(u32::MAX);
        }
        let n: u32 = text.trim().parse()?;
        yield_now().await;
        Ok(n + self.0)
    }
}

#[test]
fn early_return_and_question_mark() {
    let p = Offset(1);
    block_on(async {
        assert_eq!(p.parse(" 41 ").await, Ok(42));
        assert_eq!(p.parse("max").await, Ok(u32::MAX));
        assert!(p.parse("x").await.is_err());
        assert_eq!(p.parse_or_zero("9").await, 10);
        assert_eq!(p.parse_or_zero("nine").await, 0);
        p.nothing("").await;
        p.nothing("3").await;
    });
}

// ---- cfg on an argument ----

#[tamblet]
trait Sum {
    async fn sum(&self, a: u64, #[cfg(test)] b: u64, #[cfg(not(test))] c: std::convert::Infallible) -> u64;
}

struct Adder;

#[tamblet]
impl Sum for Adder {
    async fn sum(&self, a: u64, #[cfg(test)] b: u64, #[cfg(not(test))] c: std::convert::Infallible) -> u64 {
        a + b
    }
}

#[test]
fn cfg_attributes_govern_arguments_and_their_rebinding() {
    // The argument under a false cfg is gone from the signature and the body.
    assert_eq!(block_on(Adder.sum(2, 3)), 5);
}

// ---- `Box` resolves where the method is written ----

extern crate alloc;

#[no_implicit_prelude]
mod without_prelude {
    use ::alloc::boxed::Box;
    use ::alloc::string::String;
    use ::core::marker::Sync;
    use ::std::borrow::ToOwned;
    use ::tamblet::tamblet;

    #[tamblet]
    pub trait Name {
        async fn name(&self) -> String;
        async fn loud(&self) -> String {
            let mut n = self.name().await;
            n.push('!');
            n
        }
    }

    pub struct Fixed;

    #[tamblet]
    impl Name for Fixed {
        async fn name(&self) -> String {
            "fixed".to_owned()
        }
    }

    pub fn object() -> Box<dyn Name + Sync> {
        Box::new(Fixed)
    }
}

#[test]
fn a_module_without_prelude_that_imports_alloc_box() {
    let n = without_prelude::object();
    assert_eq!(block_on(n.loud()), "fixed!");
}

// ---- recursion: the futures are boxed, so a method may await itself ----

#[tamblet]
trait Tree {
    fn children(&self) -> &[Node];
    async fn size(&self) -> usize {
        let mut total = 1;
        for child in self.children() {
            total += child.size().await;
        }
        total
    }
}

struct Node(Vec<Node>);

#[tamblet]
impl Tree for Node {
    fn children(&self) -> &[Node] {
        &self.0
    }
}

#[test]
fn recursive_default_method() {
    let tree = Node(vec![Node(vec![]), Node(vec![Node(vec![]), Node(vec![])])]);
    let as_dyn: &(dyn Tree + Sync) = &tree;
    assert_eq!(block_on(as_dyn.size()), 5);
}
