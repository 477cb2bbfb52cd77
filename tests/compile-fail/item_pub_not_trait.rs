// `pub` selects the trait grammar, which then wants `trait`.
use tamblet::tamblet;

pub trait Tr {}
pub struct S;

#[tamblet]
pub impl Tr for S {} //~ ERROR 5 expected `trait`

#[tamblet]
pub struct T; //~ ERROR 5 expected `trait`
