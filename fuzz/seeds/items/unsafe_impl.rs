unsafe impl<T: ?Sized> Attributes for Box<T>
where
    T: Attributes,
{
    #![allow(unused)]
    #[cfg(unix)]
    async fn unix(&self) { (**self).unix().await }
    async unsafe fn danger(&self) -> *const u8 { core::ptr::null() }
}
