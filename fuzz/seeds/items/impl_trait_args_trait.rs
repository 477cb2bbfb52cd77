trait ImplTraits {
    async fn take(&self, it: impl Iterator<Item = u8> + Send, f: impl Fn(u8) -> u8) -> u8;
    async fn ret(&self) -> impl Iterator<Item = u8>;
    async fn both(&self, x: impl AsRef<str>) -> impl Send + Sync { x.as_ref().len() }
    async fn dynamic(&self, x: &dyn Fn(&u8) -> u8, y: Box<dyn std::error::Error + Send + 'static>);
}
