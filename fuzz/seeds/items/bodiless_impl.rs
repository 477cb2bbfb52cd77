impl Declared for D {
    async fn declared(&self, x: &u8) -> u8;
    fn plain(&self);
    async fn with_where<T>(&self, t: T) -> T where T: Send;
    async fn defined(&self) -> u8 { 3 }
}
