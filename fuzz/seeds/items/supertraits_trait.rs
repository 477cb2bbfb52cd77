trait Supers: Clone + ::core::marker::Send + std::marker::Sync + for<'a> Fn(&'a u8) -> u8 + ?Sized {
    async fn call(&self, x: u8) -> u8 { (self)(&x) }
    async fn static_default() -> Self where Self: Sized + Default { Self::default() }
}
