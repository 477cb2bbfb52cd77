pub trait Already {
    fn manual(&self) -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = u8> + Send + '_>>;
    async fn nested(&self) -> Box<dyn Fn() -> Pin<Box<dyn Future<Output = ()>>>>;
    async fn uses_generated_names(&self, __arg0: u8, __self: u8) -> u8 { __arg0 + __self }
}
