trait T { async fn f(&self) -> u8; }
