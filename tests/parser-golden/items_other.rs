// The other item kinds: use trees, a struct of each form, an enum with a
// discriminant, a union, a module, a static, an extern block and a macro item.
use a::{b::*, c as d, self};
struct Unit;
struct Pair<T>(pub T, u8) where T: Copy;
enum E { A = 1, B(u8), C { x: u8 } }
union U { a: u8, b: u16 }
mod m { const C: u8 = 0; }
pub(crate) static mut S: u8 = 0;
extern "C" { fn ext(x: i32, ...) -> i32; }
macro_rules! m { ($x:expr) => { $x }; }
