pub unsafe trait T: Send { async fn f(self: Box<Self>, x: impl Fn(&u8)) {} }
