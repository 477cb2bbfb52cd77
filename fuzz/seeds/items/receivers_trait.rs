trait Receivers {
    async fn by_ref(&self);
    async fn by_mut(&mut self) -> u8 { 0 }
    async fn by_value(self) where Self: Sized {}
    async fn by_mut_value(mut self) -> Self where Self: Sized { self }
    async fn boxed(self: Box<Self>) -> usize { 1 }
    async fn pinned(self: core::pin::Pin<&mut Self>);
    async fn rc(self: std::rc::Rc<Self>) -> bool { true }
    async fn named<'a>(&'a self, other: &'a Self) -> &'a Self { other }
    async fn static_method(x: u8) -> u8 { x }
}
