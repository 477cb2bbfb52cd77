// A negative impl is a trait impl to the attribute, which accepts it (it
// adds no error of its own); on stable the compiler's feature gate is the
// only error, at the `!` the user wrote.
use tamblet::tamblet;

struct S;

#[tamblet]
impl !Send for S {} //~ ERROR 6 negative trait bounds are not fully implemented; use marker types for now

fn main() {}
