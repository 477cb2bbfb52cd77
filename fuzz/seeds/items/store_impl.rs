impl Store for Memory {
    async fn get(&self, key: &str) -> Option<Vec<u8>> {
        self.map.lock().unwrap().get(key).cloned()
    }
    async fn put(&mut self, key: String, value: Vec<u8>) {
        self.map.get_mut().unwrap().insert(key, value);
    }
    async fn keys(&self) -> Vec<String> {
        let map = self.map.lock().unwrap();
        map.keys().cloned().collect()
    }
}
