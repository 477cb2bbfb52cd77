// A trait with a supertrait bound, an associated type, a constant with a
// default and a method with a body; an impl of it with generics and a where
// clause.
pub trait Store: Send {
    type Key: Eq;
    const N: usize = 1;
    async fn get(&self, k: &Self::Key) -> Option<u8> { None }
}

impl<'a, T: Clone, const N: usize> Store for Mem<'a, T, N> where T: 'a {
    type Key = T;
    fn put(&mut self, v: T) {}
}
