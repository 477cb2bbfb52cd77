// A lifetime of the user's named like one the attribute declares: `'life0`
// on the method, `'tamblet` anywhere around it.
use tamblet::tamblet;

#[tamblet]
pub trait Store {
    async fn get<'life0>(&self, key: &'life0 str) -> u8; //~ ERROR 26 the name `'life0` is already used for a generic parameter in this item's generic parameters: already used
}

#[tamblet]
pub trait Lookup<'tamblet> {
    async fn find(&self, key: &'tamblet str) -> u8;
    //~^ ERROR 5 lifetime name `'tamblet` shadows a lifetime name that is already in scope: lifetime `'tamblet` already in scope
}
