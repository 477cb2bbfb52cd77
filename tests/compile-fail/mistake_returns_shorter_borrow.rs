// Returning an argument that does not live as long as the result
use tamblet::tamblet;

#[tamblet]
pub trait Pick {
    async fn pick<'a>(&self, a: &'a str, b: &str) -> &'a str;
}

pub struct P;

#[tamblet]
impl Pick for P {
    async fn pick<'a>(&self, a: &'a str, b: &str) -> &'a str {
    //~^ ERROR 54 lifetime may not live long enough: type annotation requires that `'life1` must outlive `'a`
        if a.is_empty() {
            b
        } else {
            a
        }
    }
}
