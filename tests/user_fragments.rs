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
    ($l:lifetime, $m:lifetime, $label:lifetime) => {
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
        }
    };
}

split_trait!('a, 'b, 'outer);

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
