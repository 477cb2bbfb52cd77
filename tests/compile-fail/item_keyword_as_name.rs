// A keyword where a name must stand. The compiler reports it and still hands
// the item over; the attribute refuses it too, and adds no second error (nor
// rewrites it into one).
use tamblet::tamblet;

#[tamblet]
pub trait Store {
    async fn get<let>(&self) -> u8; //~ ERROR 18 expected identifier, found keyword `let`: expected identifier, found keyword
}

#[tamblet]
impl Store for () {
    async fn get<let>(&self) -> u8 { //~ ERROR 18 expected identifier, found keyword `let`: expected identifier, found keyword
        1
    }
}

fn main() {}
