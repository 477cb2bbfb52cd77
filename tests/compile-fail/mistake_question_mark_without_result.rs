// `?` in a method that returns neither `Result` nor `Option`
use tamblet::tamblet;

#[tamblet]
pub trait Parse {
    async fn parse(&self, text: String) -> u8;
}

pub struct P;

#[tamblet]
impl Parse for P {
    async fn parse(&self, text: String) -> u8 {
        text.parse::<u8>()?
        //~^ ERROR 27 the `?` operator can only be used in an async block that returns `Result` or `Option` (or another type that implements `FromResidual`): cannot use the `?` operator in an async block that returns `u8`
    }
}
