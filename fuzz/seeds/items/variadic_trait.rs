trait Odd {
    async fn r#async(&self, r#in: u8) -> u8;
    async fn raw_names(&self, r#type: &str) -> &str { r#type }
    async fn never(&self) -> ! { loop {} }
    async fn unit(&self) -> () {}
    async fn tuple(&self) -> (u8, &str);
    async fn lifetimes<'a, 'b: 'a>(&'a self, x: &'b u8) -> &'a u8 where 'b: 'a { x }
}
