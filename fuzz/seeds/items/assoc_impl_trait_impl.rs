impl Factory for F {
    type Fut = impl Future<Output = u8>;
    type Iter<'a> = impl Iterator<Item = &'a u8> + 'a where Self: 'a;
    async fn make(&self) -> Self::Fut { async { 1 } }
    async fn iter(&self) -> Self::Iter<'_> { self.v.iter() }
    const ID: u32 = 7;
    fn plain(&self) -> u8 { 0 }
    m!();
}
