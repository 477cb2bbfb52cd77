/// A key-value store used through `dyn Store`.
pub trait Store: Send + Sync {
    async fn get(&self, key: &str) -> Option<Vec<u8>>;
    async fn put(&mut self, key: String, value: Vec<u8>);
    async fn len(&self) -> usize {
        self.keys().await.len()
    }
    async fn keys(&self) -> Vec<String>;
    fn name(&self) -> &'static str { "store" }
}
