// Bad arguments on a bad item: only the argument error is reported. The
// attribute sits indented to check the column.
use tamblet::tamblet;

mod inner {
    use super::tamblet;
    #[tamblet(?Send ?Send)] //~ ERROR 5 expected #[tamblet] or #[tamblet(?Send)]
    pub struct S;
}

