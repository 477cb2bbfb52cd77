impl<'a, T, const N: usize> Generic<'a, T, N> for Wrapper<T, N>
where
    T: Clone + Send + Sync + 'a,
{
    type Out<'b> = std::slice::Iter<'b, T> where Self: 'b, T: 'b;
    async fn first<U: Into<T>>(&self, items: &'a [U; N]) -> Option<&'a U> { items.first() }
    async fn all(&self) -> &[T] { &self.items[..] }
    async fn elided(&self, a: &str, b: &mut [u8], c: &'_ u8, d: Box<dyn Fn(&u8) -> &u8 + '_>) -> usize {
        a.len() + b.len() + *d(c) as usize
    }
}
