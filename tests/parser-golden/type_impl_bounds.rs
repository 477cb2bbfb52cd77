// `impl` with a higher-ranked bound, a `?Sized` relaxation and a lifetime.
impl for<'b> Tr<&'b u8, Item = u8> + ?Sized + 'a
