//! A body that uses most expression, pattern, item and literal forms of
//! the language runs the same rewritten as written in a plain `async fn`:
//! the rewriting re-reads every one of them and must print it back intact.

// The forms are there to be re-read, not to be good style.
#![allow(unused, clippy::all)]

mod user_support;

use tamblet::tamblet;
use user_support::block_on;

#[tamblet]
trait Probe: Sync + Send {
    async fn body(&self, t: ((u8, (u8, u8)), [u8; 4]), r: Result<u8, u8>) -> Result<u32, String>;
}

#[derive(Default, Clone, Copy)]
struct S {
    a: u8,
    b: u8,
}

struct P;

#[tamblet]
impl Probe for P {
    async fn body(&self, t: ((u8, (u8, u8)), [u8; 4]), r: Result<u8, u8>) -> Result<u32, String> {
        use std::fmt::Write as _;
        static COUNT: u8 = 1;
        const LOCAL: u32 = 2;
        const _: () = ();
        enum E { A(u8), B { x: u8 } }
        trait Local { fn v(&self) -> u8 { 1 } }
        impl Local for S {}
        mod inner { pub fn f() -> u8 { 2 } }
        let deep = t.0.1.0 + t.0 .1 .1 + (t.0).0;
        let arr = t.1;
        let [first, .., last] = arr;
        let (Ok(x) | Err(x)) = r;
        let (mut a, mut b);
        (a, b) = (1u8, 2u8);
        [a, _] = [b, a];
        let mut s = S::default();
        S { a: s.a, .. } = S { a: 3, ..s };
        let m = match deep {
            ref y @ 1..=5 => *y as u32,
            6 | 7 => 6,
            n if n > 100 => 0,
            _ => 9,
        };
        let e = E::B { x: 4 };
        let ev = match e { E::A(v) | E::B { x: v } => v };
        let lits = (b"ab".len(), r#"a"b"#.len(), c"cs".to_bytes().len(), '\u{1F600}'.len_utf8(), 1_000i64, 0x_ffu8, 1e3f64, 1.5e-3f32, br"x".len());
        let cond = if (S { a: 1, b: 0 }).a == 1 { 1 } else { 0 };
        let range: Vec<u8> = (0..3).chain(5..=6).collect::<Vec<_>>();
        let sl = &range[..2].len() + range[1..].len() + range[..=0].len();
        let v = Vec::<Vec<u8>>::new().len() + <u8>::default() as usize + <u8 as Default>::default() as usize;
        let closure = |(p, q): (u8, u8)| -> u8 { p + q };
        let unit = || ();
        let ac = async move |z: u8| z + 1;
        let fut = || async { 5u8 };
        let mut w = String::new();
        write!(w, "{}{}", COUNT, inner::f()).unwrap();
        let labeled = 'outer: loop { while let Some(_) = None::<u8> {} break 'outer 4u32; };
        let ptr = &raw const s.a;
        let val = unsafe { *ptr };
        let k = const { 7u8 };
        let neg = -(a as i32) + !0i32 + *&&1i32;
        #[allow(unused_variables)]
        let attr = 1;
        let q: Option<u8> = Some(1);
        let chained = q.map(|v| v + 1).ok_or("none")?;
        let rr = (async { Ok::<u8, String>(1) }).await?;
        let rr2 = async { 2u8 }.await;
        let m2 = vec![1u8; 2].len() + vec!{1u8}.len() + vec!(1u8).len();
        let x_as = 300u32 as u8 as _;
        let _: u32 = x_as;
        let res = format!("{deep}{first}{last}{x}{a}{b}{m}{ev}{cond}{sl}{v}{}{}{labeled}{val}{k}{neg}{chained}{rr}{rr2}{m2}{}{}", closure((1, 2)), s.v(), ac(1).await, fut().await);
        let _ = (unit(), lits, w, attr, LOCAL);
        if res.is_empty() { return Err("empty".into()); }
        Ok(res.len() as u32 * 1000 + res.parse::<u128>().map_or(0, |v| (v % 997) as u32))
    }
}

struct Plain;

impl Plain {
    async fn body(&self, t: ((u8, (u8, u8)), [u8; 4]), r: Result<u8, u8>) -> Result<u32, String> {
        use std::fmt::Write as _;
        static COUNT: u8 = 1;
        const LOCAL: u32 = 2;
        const _: () = ();
        enum E { A(u8), B { x: u8 } }
        trait Local { fn v(&self) -> u8 { 1 } }
        impl Local for S {}
        mod inner { pub fn f() -> u8 { 2 } }
        let deep = t.0.1.0 + t.0 .1 .1 + (t.0).0;
        let arr = t.1;
        let [first, .., last] = arr;
        let (Ok(x) | Err(x)) = r;
        let (mut a, mut b);
        (a, b) = (1u8, 2u8);
        [a, _] = [b, a];
        let mut s = S::default();
        S { a: s.a, .. } = S { a: 3, ..s };
        let m = match deep {
            ref y @ 1..=5 => *y as u32,
            6 | 7 => 6,
            n if n > 100 => 0,
            _ => 9,
        };
        let e = E::B { x: 4 };
        let ev = match e { E::A(v) | E::B { x: v } => v };
        let lits = (b"ab".len(), r#"a"b"#.len(), c"cs".to_bytes().len(), '\u{1F600}'.len_utf8(), 1_000i64, 0x_ffu8, 1e3f64, 1.5e-3f32, br"x".len());
        let cond = if (S { a: 1, b: 0 }).a == 1 { 1 } else { 0 };
        let range: Vec<u8> = (0..3).chain(5..=6).collect::<Vec<_>>();
        let sl = &range[..2].len() + range[1..].len() + range[..=0].len();
        let v = Vec::<Vec<u8>>::new().len() + <u8>::default() as usize + <u8 as Default>::default() as usize;
        let closure = |(p, q): (u8, u8)| -> u8 { p + q };
        let unit = || ();
        let ac = async move |z: u8| z + 1;
        let fut = || async { 5u8 };
        let mut w = String::new();
        write!(w, "{}{}", COUNT, inner::f()).unwrap();
        let labeled = 'outer: loop { while let Some(_) = None::<u8> {} break 'outer 4u32; };
        let ptr = &raw const s.a;
        let val = unsafe { *ptr };
        let k = const { 7u8 };
        let neg = -(a as i32) + !0i32 + *&&1i32;
        #[allow(unused_variables)]
        let attr = 1;
        let q: Option<u8> = Some(1);
        let chained = q.map(|v| v + 1).ok_or("none")?;
        let rr = (async { Ok::<u8, String>(1) }).await?;
        let rr2 = async { 2u8 }.await;
        let m2 = vec![1u8; 2].len() + vec!{1u8}.len() + vec!(1u8).len();
        let x_as = 300u32 as u8 as _;
        let _: u32 = x_as;
        let res = format!("{deep}{first}{last}{x}{a}{b}{m}{ev}{cond}{sl}{v}{}{}{labeled}{val}{k}{neg}{chained}{rr}{rr2}{m2}{}{}", closure((1, 2)), s.v(), ac(1).await, fut().await);
        let _ = (unit(), lits, w, attr, LOCAL);
        if res.is_empty() { return Err("empty".into()); }
        Ok(res.len() as u32 * 1000 + res.parse::<u128>().map_or(0, |v| (v % 997) as u32))
    }
}

#[test]
fn every_form_in_a_body_runs_as_in_a_plain_async_fn() {
    let probe: &dyn Probe = &P;
    for (t, r) in [(((1, (2, 3)), [4, 5, 6, 7]), Ok(8)), (((9, (9, 9)), [0; 4]), Err(1)), (((200, (0, 0)), [1; 4]), Ok(0))] {
        let rewritten = block_on(probe.body(t, r));
        let plain = block_on(Plain.body(t, r));
        assert_eq!(rewritten, plain);
        assert!(rewritten.as_ref().is_ok_and(|&n| n > 20_000), "{rewritten:?}");
    }
}
