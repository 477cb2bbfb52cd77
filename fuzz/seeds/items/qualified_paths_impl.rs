impl<I> crate::traits::Stream<I> for Adapter<I>
where
    I: ::std::iter::Iterator,
    <I as Iterator>::Item: Send + 'static,
{
    type Item = <I as Iterator>::Item;
    async fn next(&mut self) -> Option<<I as Iterator>::Item> { self.inner.next() }
    async fn fnptr(&self, f: fn(&u8) -> &u8, g: for<'x> fn(&'x str) -> &'x str) -> usize { 0 }
    async fn arrays(&self, a: [&u8; 2], b: &[&[u8]], c: (&u8, &mut u16)) -> [u8; 2] { [*a[0], *a[1]] }
}
