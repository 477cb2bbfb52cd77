// Assigning to a field through `&self`
use tamblet::tamblet;

#[tamblet]
pub trait Counter {
    async fn bump(&self);
}

pub struct C {
    n: u8,
}

#[tamblet]
impl Counter for C {
    async fn bump(&self) {
        self.n += 1;
        //~^ ERROR 9 cannot assign to data in a `&` reference: `__self` is a `&` reference, so it cannot be written to
    }
}
