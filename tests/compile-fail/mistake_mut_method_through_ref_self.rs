// Calling a `&mut self` method through `&self`
use tamblet::tamblet;

#[tamblet]
pub trait Counter {
    async fn bump(&self);
}

pub struct C {
    items: Vec<u8>,
}

#[tamblet]
impl Counter for C {
    async fn bump(&self) {
        self.items.push(1);
        //~^ ERROR 9 cannot borrow data in a `&` reference as mutable: `__self` is a `&` reference, so it cannot be borrowed as mutable
    }
}
