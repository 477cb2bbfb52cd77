// Generic parameters print as written: a lifetime declared after a type
// parameter is rustc's own error, at the same place as without the attribute.
use tamblet::tamblet;

#[tamblet]
pub trait Tr<T, 'a> { //~ ERROR 17 lifetime parameters must be declared prior to type and const parameters
    async fn get(&self, x: &'a T) -> u8;
}

#[tamblet]
pub trait Own {
    async fn get<U, 'b>(&self, x: &'b U) -> u8; //~ ERROR 21 lifetime parameters must be declared prior to type and const parameters
}
