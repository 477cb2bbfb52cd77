#[doc = "attributes everywhere"]
#[cfg_attr(feature = "x", allow(unused))]
pub unsafe trait Attributes {
    #![allow(dead_code)]
    /// documented
    #[cfg(unix)]
    async fn unix(&self);
    #[must_use]
    #[inline]
    async fn inline(&self, #[allow(unused)] x: u8) -> u8 { x }
    #[deprecated(note = "old")]
    async unsafe fn danger(&self) -> *const u8;
    async extern "C" fn ffi(&self) {}
}
