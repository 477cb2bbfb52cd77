impl<const N: usize, T: Copy + Default + Send, 'a> Chunks<N> for &'a [T] {
    async fn chunk(&self, i: usize) -> [T; N] {
        let mut out = [T::default(); N];
        out.copy_from_slice(&self[i * N..(i + 1) * N]);
        out
    }
    async fn with_const_block(&self) -> usize { const { N * 2 } }
}
