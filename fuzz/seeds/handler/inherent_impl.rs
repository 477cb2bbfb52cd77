impl S { async fn f(&self) {} }
