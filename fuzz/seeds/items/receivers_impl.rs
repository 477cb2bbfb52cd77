impl Receivers for Thing {
    async fn by_ref(&self) { self.touch(); }
    async fn by_value(self) { drop(self) }
    async fn by_mut_value(mut self) -> Self { self.count += 1; self }
    async fn pinned(self: core::pin::Pin<&mut Self>) { let _ = self; }
    async fn static_method(x: u8) -> u8 { Self::helper(x) }
}
