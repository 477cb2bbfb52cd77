// An inherent impl is rejected at the call site: the attribute.
use tamblet::tamblet;

struct S;

#[tamblet] //~ ERROR 1 expected a trait impl
impl S {
    async fn f(&self) {}
}

fn main() {}
