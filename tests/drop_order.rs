//! When the parts of an argument are dropped: a rewritten method must drop
//! every part of every argument, the parts its pattern binds and the parts
//! it leaves to `_` or `..`, when the same method written as a native
//! `async fn` drops it. A guard or a permit passed in such a place must stay
//! held while the body runs. Each case is one argument list and one body,
//! as a native `async fn` in a trait used statically and under the
//! attribute: an impl, an impl under `?Send`, and a trait's default body.
//! The values record their drops, and the body records where it runs.

// `ref x: D` is one of the argument forms under test.
#![allow(clippy::toplevel_ref_arg)]

mod user_support;

use std::cell::RefCell;

use tamblet::tamblet;
use user_support::{block_on, suspend};

thread_local! {
    static EVENTS: RefCell<Vec<&'static str>> = const { RefCell::new(Vec::new()) };
}

fn note(event: &'static str) {
    EVENTS.with(|events| events.borrow_mut().push(event));
}

/// Polls the future to its end and returns what happened from its start.
fn events_of<F: std::future::Future<Output = ()>>(future: F) -> Vec<&'static str> {
    EVENTS.with(|events| events.borrow_mut().clear());
    block_on(future);
    EVENTS.with(|events| events.take())
}

/// Records its name when dropped.
pub struct D(pub &'static str);

impl Drop for D {
    fn drop(&mut self) {
        note(self.0);
    }
}

pub struct Pair {
    pub left: D,
    pub right: D,
}

pub struct Wrap(pub D, pub D);

pub struct S;

// A parameter is written `{pattern}: Type`, so that the trait declarations,
// which take no patterns, can declare it as `_: Type`.
macro_rules! drop_case {
    (
        $case:ident: ($( $(#[$($attr:tt)*])* {$($pat:tt)*}: $ty:ty ),* $(,)?) { $($body:tt)* }
        args: ($($arg:expr),* $(,)?)
        native: [$($expected:literal),* $(,)?]
    ) => {
        mod $case {
            use super::*;

            trait Native {
                async fn f(&self, $($(#[$($attr)*])* _: $ty),*);
            }
            impl Native for S {
                async fn f(&self, $($(#[$($attr)*])* $($pat)*: $ty),*) { $($body)* }
            }

            #[tamblet]
            trait Boxed {
                async fn f(&self, $($(#[$($attr)*])* _: $ty),*);
            }
            #[tamblet]
            impl Boxed for S {
                async fn f(&self, $($(#[$($attr)*])* $($pat)*: $ty),*) { $($body)* }
            }

            #[tamblet(?Send)]
            trait Local {
                async fn f(&self, $($(#[$($attr)*])* _: $ty),*);
            }
            #[tamblet(?Send)]
            impl Local for S {
                async fn f(&self, $($(#[$($attr)*])* $($pat)*: $ty),*) { $($body)* }
            }

            #[tamblet]
            trait WithDefault {
                async fn f(&self, $($(#[$($attr)*])* $($pat)*: $ty),*) { $($body)* }
            }
            impl WithDefault for S {}

            #[test]
            fn drops_where_the_native_method_does() {
                let native = events_of(Native::f(&S, $($arg),*));
                assert_eq!(native, [$($expected),*], "native");
                assert_eq!(events_of(Boxed::f(&S, $($arg),*)), native, "impl");
                assert_eq!(events_of(Local::f(&S, $($arg),*)), native, "impl under ?Send");
                assert_eq!(events_of(WithDefault::f(&S, $($arg),*)), native, "default body");
            }
        }
    };
}

// Parts that the pattern leaves unbound live to the end of the body.
drop_case!(tuple_wildcard: ({(a, _)}: (D, D)) { note("body"); suspend().await; let _ = &a; }
    args: ((D("a"), D("wild")))
    native: ["body", "a", "wild"]);
drop_case!(tuple_rest: ({(a, ..)}: (D, D, D)) { note("body"); suspend().await; let _ = &a; }
    args: ((D("a"), D("b"), D("c")))
    native: ["body", "a", "b", "c"]);
drop_case!(nested_wildcard: ({((a, _), _b)}: ((D, D), D)) { note("body"); suspend().await; let _ = &a; }
    args: (((D("a"), D("wild")), D("b")))
    native: ["body", "b", "a", "wild"]);
drop_case!(struct_wildcard: ({Pair { left, right: _ }}: Pair) { note("body"); suspend().await; let _ = &left; }
    args: (Pair { left: D("left"), right: D("right") })
    native: ["body", "left", "right"]);
drop_case!(struct_rest: ({Pair { right, .. }}: Pair) { note("body"); suspend().await; let _ = &right; }
    args: (Pair { left: D("left"), right: D("right") })
    native: ["body", "right", "left"]);
drop_case!(tuple_struct_wildcard: ({Wrap(_, b)}: Wrap) { note("body"); suspend().await; let _ = &b; }
    args: (Wrap(D("wild"), D("b")))
    native: ["body", "b", "wild"]);
drop_case!(array_wildcard: ({[a, _]}: [D; 2]) { note("body"); suspend().await; let _ = &a; }
    args: ([D("a"), D("wild")])
    native: ["body", "a", "wild"]);
drop_case!(array_ends: ({[first, .., last]}: [D; 4]) { note("body"); suspend().await; let _ = (&first, &last); }
    args: ([D("first"), D("b"), D("c"), D("last")])
    native: ["body", "last", "first", "b", "c"]);
drop_case!(array_rest_binding: ({[_, rest @ ..]}: [D; 3]) { note("body"); suspend().await; let _ = &rest; }
    args: ([D("wild"), D("b"), D("c")])
    native: ["body", "b", "c", "wild"]);

// Bindings by reference borrow from the argument, which lives to the end.
drop_case!(ref_binding: ({(ref a, _)}: (D, D)) { note("body"); suspend().await; let _: &D = a; }
    args: ((D("a"), D("wild")))
    native: ["body", "a", "wild"]);
drop_case!(ref_mut_binding: ({(ref mut a, b)}: (D, D)) {
        a.0 = "a changed";
        note("body");
        suspend().await;
        let _ = &b;
    }
    args: ((D("a"), D("b")))
    native: ["body", "b", "a changed"]);
drop_case!(mut_binding: ({(mut a, _)}: (D, D)) {
        let _ = &a;
        a = D("a new");
        note("body");
        suspend().await;
        let _ = &a;
    }
    args: ((D("a"), D("wild")))
    native: ["a", "body", "a new", "wild"]);
drop_case!(binding_with_subpattern: ({whole @ Wrap(_, _)}: Wrap) { note("body"); suspend().await; let _ = &whole; }
    args: (Wrap(D("a"), D("b")))
    native: ["body", "a", "b"]);

// Whole arguments, and several arguments together: each is dropped in the
// reverse order of the arguments, after the body's locals.
drop_case!(names_and_wildcards: ({x}: D, {_}: D, {mut y}: D, {(a, _)}: (D, D)) {
        let _local = D("local");
        let _ = &y;
        y = D("y new");
        note("body");
        suspend().await;
        let _ = (&x, &y, &a);
    }
    args: (D("x"), D("wild"), D("y"), (D("a"), D("inner wild")))
    native: ["y", "body", "local", "a", "inner wild", "y new", "wild", "x"]);
drop_case!(cfg_on_a_pattern: (#[cfg(all())] {(a, _)}: (D, D), {b}: D) { note("body"); suspend().await; let _ = (&a, &b); }
    args: ((D("a"), D("wild")), D("b"))
    native: ["body", "b", "a", "wild"]);
drop_case!(ref_name: ({ref x}: D, {y}: D) { note("body"); suspend().await; let _ = (&x, &y); }
    args: (D("x"), D("y"))
    native: ["body", "y", "x"]);
drop_case!(wildcard_alone: ({_}: D, {y}: D) { note("body"); suspend().await; let _ = &y; }
    args: (D("wild"), D("y"))
    native: ["body", "y", "wild"]);
