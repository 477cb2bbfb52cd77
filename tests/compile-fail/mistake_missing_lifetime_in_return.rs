// A returned reference whose lifetime cannot be elided
use tamblet::tamblet;

#[tamblet]
pub trait Pick {
    async fn pick(a: &str, b: &str) -> &str;
    //~^ ERROR 40 missing lifetime specifier: expected named lifetime parameter
}
