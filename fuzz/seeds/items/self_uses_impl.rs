impl SelfUses for S {
    async fn uses(&self) -> Self {
        let this = Self { x: self.x, ..Self::default() };
        let _ = <Self as Default>::default();
        let f = move || self.x;
        let m = m!(self, Self, self::path);
        self::free(this, f(), m)
    }
    async fn shadow(self: &Self, s: &Self) -> u8 { let self_ = self; s.x + self_.x }
}
