#[doc = "x"] trait T { type A; const C: u8; fn f(); m!{} }
