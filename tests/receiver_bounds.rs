//! Default methods under every receiver form: the bounds the rewriting puts
//! on `Self` must be the ones that make the future `Send` while it holds the
//! receiver, with or without `Send`/`Sync` among the supertraits (which
//! leave those bounds out). Each case is one receiver, on four traits that
//! differ only in their supertraits; its default body keeps the receiver
//! across an `.await`. The calls run on a concrete type and, where the
//! receiver can dispatch, through a trait object.

// `self: &Box<Self>` is one of the receiver forms under test.
#![allow(clippy::borrowed_box)]

mod user_support;

use std::future::Future;
use std::pin::Pin;
use std::sync::Arc;

use tamblet::tamblet;
use user_support::{block_on, suspend};

fn assert_send<F: Future + Send>(future: F) -> F {
    future
}

// `$this` is the receiver's `self` as the caller wrote it: a `self` written
// inside this macro would be another name than the receiver's, so the body
// names it through a token of the same invocation. The trait object type of
// each trait is `Dyn`, which the `dyn:` expression names.
macro_rules! receiver_case {
    (
        $case:ident: ($($receiver:tt)*) $this:tt $(where Self: $sized:ident)?,
        static: $make:expr $(, dyn: $make_dyn:expr)? $(,)?
    ) => {
        mod $case {
            use super::*;

            pub struct S(pub u32);

            receiver_case!(@trait Plain [] ($($receiver)*) $this [$(where Self: $sized)?]);
            receiver_case!(@trait WithSend [Send] ($($receiver)*) $this [$(where Self: $sized)?]);
            receiver_case!(@trait WithSync [Sync] ($($receiver)*) $this [$(where Self: $sized)?]);
            receiver_case!(@trait WithBoth [Send + Sync] ($($receiver)*) $this [$(where Self: $sized)?]);

            #[test]
            fn default_body_runs_as_a_send_future() {
                receiver_case!(@run Plain $make $(, $make_dyn)?);
                receiver_case!(@run WithSend $make $(, $make_dyn)?);
                receiver_case!(@run WithSync $make $(, $make_dyn)?);
                receiver_case!(@run WithBoth $make $(, $make_dyn)?);
            }
        }
    };
    (@trait $name:ident [$($supertraits:tt)*] ($($receiver:tt)*) $this:tt [$($where:tt)*]) => {
        #[tamblet]
        pub trait $name: $($supertraits)* {
            fn value(&self) -> u32;

            async fn get($($receiver)*) -> u32 $($where)* {
                let before = $this.value();
                suspend().await;
                before + $this.value()
            }
        }

        impl $name for S {
            fn value(&self) -> u32 {
                self.0
            }
        }
    };
    (@run $name:ident $make:expr $(, $make_dyn:expr)?) => {
        assert_eq!(block_on(assert_send($name::get($make))), 6, "{} on S", stringify!($name));
        $({
            #[allow(dead_code)]
            type Dyn = dyn $name + Send + Sync;
            assert_eq!(block_on(assert_send($name::get($make_dyn))), 6, "{} on dyn", stringify!($name));
        })?
    };
}

// The forms whose bounds were right before the bounds followed the type.
receiver_case!(by_value: (self) self where Self: Sized, static: S(3));
receiver_case!(by_value_mut: (mut self) self where Self: Sized, static: S(3));
receiver_case!(shared: (&self) self, static: &S(3), dyn: &S(3) as &Dyn);
receiver_case!(exclusive: (&mut self) self, static: &mut S(3), dyn: &mut S(3) as &mut Dyn);
receiver_case!(typed_shared: (self: &Self) self, static: &S(3), dyn: &S(3) as &Dyn);
receiver_case!(typed_exclusive: (self: &mut Self) self, static: &mut S(3), dyn: &mut S(3) as &mut Dyn);
receiver_case!(boxed: (self: Box<Self>) self, static: Box::new(S(3)), dyn: Box::new(S(3)) as Box<Dyn>);
receiver_case!(arc: (self: Arc<Self>) self, static: Arc::new(S(3)), dyn: Arc::new(S(3)) as Arc<Dyn>);
receiver_case!(
    pinned_exclusive: (self: Pin<&mut Self>) self,
    static: Pin::new(&mut S(3)),
    dyn: Pin::new(&mut S(3)) as Pin<&mut Dyn>,
);
receiver_case!(
    pinned_box: (self: Pin<Box<Self>>) self,
    static: Box::pin(S(3)),
    dyn: Box::pin(S(3)) as Pin<Box<Dyn>>,
);

// The forms that needed more than the outermost layer says.
receiver_case!(shared_arc: (self: &Arc<Self>) self, static: &Arc::new(S(3)));
receiver_case!(exclusive_arc: (self: &mut Arc<Self>) self, static: &mut Arc::new(S(3)));
receiver_case!(
    pinned_shared: (self: Pin<&Self>) self,
    static: Pin::new(&S(3)),
    dyn: Pin::new(&S(3)) as Pin<&Dyn>,
);
receiver_case!(
    pinned_arc: (self: Pin<Arc<Self>>) self,
    static: Arc::pin(S(3)),
    dyn: Arc::pin(S(3)) as Pin<Arc<Dyn>>,
);
receiver_case!(shared_box: (self: &Box<Self>) self, static: &Box::new(S(3)));
receiver_case!(
    full_paths: (self: ::std::pin::Pin<std::sync::Arc<Self>>) self,
    static: Arc::pin(S(3)),
    dyn: Arc::pin(S(3)) as Pin<Arc<Dyn>>,
);
receiver_case!(
    nested_pin: (self: Pin<&mut Pin<Box<Self>>>) self,
    static: Pin::new(&mut Box::pin(S(3))),
);
