impl<T> Tr<T> for S<T> where T: Send { async fn f(&mut self, (a, b): (u8, &str)) -> impl Send { a } async fn g(); }
