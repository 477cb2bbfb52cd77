//! Traits and impls that a user's `macro_rules!` build from fragments the
//! compiler hands over in invisible groups: `$b:block` bodies, `$l:lifetime`
//! parameters and arguments, `$i:item` members. And user names that look like
//! the ones the rewriting introduces, which must keep their meaning.

mod user_support;

use tamblet::tamblet;
use user_support::{block_on, suspend};

// ---- `$b:block` bodies ----------------------------------------------------

// The receiver and the argument names come in with the bodies: a name
// written inside the macro would be out of the bodies' reach (hygiene).
macro_rules! counter_trait {
    ($s:ident, $default:block, $plain:block) => {
        #[tamblet]
        trait Counter: Sync {
            async fn count(&$s) -> u32;
            // A default body: `self` inside the fragment is the receiver.
            async fn twice(&$s) -> u32 $default
            fn base(&$s) -> u32 $plain
        }
    };
}

counter_trait!(self, { suspend().await; self.count().await * 2 + self.base() }, { 100 });

macro_rules! counter_impl {
    ($t:ty, $s:ident, $count:block, $to:ident, $unit:block) => {
        #[tamblet]
        impl Counter for $t {
            async fn count(&$s) -> u32 $count
        }

        #[tamblet]
        impl Reset for $t {
            async fn reset(&mut $s, $to: u32) $unit
        }
    };
}

#[tamblet]
trait Reset {
    async fn reset(&mut self, to: u32);
}

struct Fixed(u32);
counter_impl!(Fixed, self, {
    let mut n = self.0;
    fn offset() -> u32 { 1 }
    n += offset();
    suspend().await;
    n
}, to, { self.0 = to; });

#[test]
fn block_fragment_bodies_run_as_written_ones() {
    let mut fixed = Fixed(4);
    let counter: &dyn Counter = &fixed;
    assert_eq!(block_on(counter.count()), 5);
    assert_eq!(block_on(counter.twice()), 110);
    block_on(Reset::reset(&mut fixed, 7));
    assert_eq!(block_on(fixed.count()), 8);
}

// ---- `$l:lifetime` fragments ----------------------------------------------

macro_rules! split_trait {
    ($l:lifetime, $m:lifetime, $label:lifetime, $anon:lifetime) => {
        #[tamblet]
        trait Split<$l> {
            // Lifetime fragments in generics, the receiver, argument types,
            // a where clause and a bound.
            async fn head<$m>(&$m self, text: &$l str) -> &$l str
            where
                $l: $m;
            async fn both<T: Sync + $l>(&self, a: &$l str, b: &$l str, _tag: &$l T) -> (&$l str, &$l str) {
                let first = $label: loop {
                    break $label self.head(a).await;
                };
                (first, self.head(b).await)
            }
            // Elided through a fragment: each `'_` gets a name of its own.
            async fn count(&$anon self, text: &$anon str, sep: &$anon (dyn Fn(char) -> bool + Sync)) -> usize {
                text.split(|c| sep(c)).count()
            }
        }
    };
}

split_trait!('a, 'b, 'outer, '_);

macro_rules! split_impl {
    ($l:lifetime) => {
        struct Cut<$l>(&$l str);

        #[tamblet]
        impl<$l> Split<$l> for Cut<$l> {
            async fn head<'x>(&'x self, text: &$l str) -> &$l str
            where
                $l: 'x,
            {
                suspend().await;
                text.split(self.0).next().unwrap_or(text)
            }
        }
    };
}

split_impl!('s);

#[test]
fn lifetime_fragments_take_part_in_the_lifetime_analysis() {
    let sep = String::from(",");
    let cut = Cut(&sep);
    let (a, b) = block_on(cut.both("x,y", "zz,w", &3u8));
    assert_eq!((a, b), ("x", "zz"));
    let text = String::from("a;b;c");
    assert_eq!(block_on(cut.count(&text, &|c| c == ';')), 3);
}

// ---- `$i:item` members ----------------------------------------------------

macro_rules! shape_trait {
    ($($member:item)*) => {
        #[tamblet]
        pub trait Shape: Send {
            $($member)*
        }
    };
}

shape_trait! {
    const SIDES: u32;
    async fn area(&self) -> f64;
    async fn describe(&self) -> String {
        format!("{} sides, area {}", Self::SIDES, self.area().await)
    }
}

macro_rules! shape_impl {
    ($t:ty { $($member:item)* }) => {
        #[tamblet]
        impl Shape for $t {
            $($member)*
        }
    };
}

struct Square(f64);
shape_impl!(Square {
    const SIDES: u32 = 4;
    async fn area(&self) -> f64 {
        suspend().await;
        self.0 * self.0
    }
});

#[test]
fn item_fragments_are_members_and_their_async_fns_are_rewritten() {
    assert_eq!(block_on(Square(3.0).describe()), "4 sides, area 9");
}

// ---- user names next to the rewriting's own -------------------------------

// Implemented for `u8`, so that a user name taken for the receiver (or the
// receiver for a user name) would still compile, and give a wrong result.
#[tamblet]
trait Names: Sync {
    async fn arg(&self, __self: &u8) -> u8;
    async fn binding(&self, pair: (&u8, u8)) -> u8;
    async fn local(&self) -> u8;
    async fn others(&self, __ret: u8, pair: (u8, u8), __arg0: u8, __arg1: u8, __arg2: u8) -> u8;
    async fn module_path(&self) -> Vec<u8>;
    async fn by_default(&self, __self: u8) -> u8 {
        __self * 100 + self.local().await
    }
}

fn helper() -> u8 {
    4
}

#[tamblet]
impl Names for u8 {
    // An argument, a binding in an argument pattern and a local named
    // `__self` are the user's, and `self` stays the receiver.
    async fn arg(&self, __self: &u8) -> u8 {
        suspend().await;
        *__self
    }
    async fn binding(&self, (__self, _): (&u8, u8)) -> u8 {
        *__self * 10 + *self
    }
    async fn local(&self) -> u8 {
        let __self = &1;
        *__self * 10 + *self
    }
    // The names of the output binding and of the positional arguments.
    async fn others(&self, __ret: u8, (a, b): (u8, u8), __arg0: u8, __arg1: u8, __arg2: u8) -> u8 {
        suspend().await;
        __ret * 100 + a * 10 + b + __arg0 + __arg1 + __arg2 + *self
    }
    // `self::` inside a macro's tokens is the module, not the receiver.
    async fn module_path(&self) -> Vec<u8> {
        assert_eq!(self::helper(), 4);
        vec![self::helper(), *self, crate::helper()]
    }
}

#[test]
fn user_names_like_the_generated_ones_keep_their_meaning() {
    let names: &dyn Names = &7u8;
    assert_eq!(block_on(names.arg(&3)), 3);
    assert_eq!(block_on(names.binding((&2, 9))), 27);
    assert_eq!(block_on(names.local()), 17);
    assert_eq!(block_on(names.others(1, (2, 3), 4, 5, 6)), 100 + 23 + 15 + 7);
    assert_eq!(block_on(names.by_default(2)), 200 + 17);
    assert_eq!(block_on(names.module_path()), [4, 7, 4]);
}
