// Lifetime, type and const parameters with bounds and defaults; a where
// clause with a higher-ranked predicate and a lifetime predicate.
fn f<'a: 'b, 'b, T: ?Sized + Tr<'a> = u8, const N: usize = 3>(x: &'a T) -> [u8; N]
where
    for<'c> &'c T: Into<u8>,
    'b: 'a,
{
    todo!()
}
