// Seed: macros, attributes and raw tokens.
macro_rules! m {
    ($($x:expr),* $(,)?) => { [$($x),*] };
    (@inner $t:tt) => {};
}
#[derive(Debug, Clone)]
#[cfg_attr(feature = "x", allow(unused))]
#[unsafe(no_mangle)]
/// A doc comment.
pub struct D;
m! { 1, 2, 3 }
thread_local!(static T: u8 = 0;);
fn f() -> m!(u8) { let m!(p) = m![1]; vec![1; 3].len() }
fn r#match(r#fn: u8) {}
