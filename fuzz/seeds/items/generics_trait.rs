pub(crate) trait Generic<'a, T: Clone + 'a, const N: usize>: Sized + Send
where
    T: Send + Sync,
{
    type Out<'b>: Iterator<Item = &'b T> where Self: 'b, T: 'b;
    const SIZE: usize = N;
    async fn first<U: Into<T>>(&self, items: &'a [U; N]) -> Option<&'a U>;
    async fn map<F>(&self, f: F) -> Vec<T> where F: Fn(&T) -> T + Send {
        self.all().iter().map(f).collect()
    }
    async fn all(&self) -> &[T];
    async fn elided(&self, a: &str, b: &mut [u8], c: &'_ u8, d: Box<dyn Fn(&u8) -> &u8 + '_>) -> usize;
}
