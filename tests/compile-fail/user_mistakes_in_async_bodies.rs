// Everyday mistakes inside rewritten bodies are reported at the user's
// tokens with the compiler's usual messages: an early return of the wrong
// type, a method that does not exist on `self`, a forgotten `.await`, and
// `?` on an `Option` in a method that returns a `Result`.
use tamblet::tamblet;

#[tamblet]
pub trait Store {
    async fn get(&self, key: &str) -> u8;
    async fn count(&self) -> Option<u8>;
    async fn parse(&self, text: String) -> Result<u8, String>;
}

pub struct Mem {
    base: u8,
}

#[tamblet]
impl Store for Mem {
    async fn get(&self, key: &str) -> u8 {
        if key.is_empty() {
            return "empty"; //~ ERROR 20 mismatched types: expected `u8`, found `&str`
        }
        self.lookup(key) //~ ERROR 14 no method named `lookup` found for reference `&Mem` in the current scope: method not found in `&Mem`
    }

    async fn count(&self) -> Option<u8> {
        let n: u8 = self.get("x"); //~ ERROR 21 mismatched types: expected `u8`, found `Pin<Box<dyn Future<Output = u8> + Send>>`
        Some(n)
    }

    async fn parse(&self, text: String) -> Result<u8, String> {
        let first = text.chars().next()?; //~ ERROR 40 the `?` operator can only be used on `Result`s, not `Option`s, in an async block that returns `Result`: use `.ok_or(...)?` to provide an error compatible with `Result<u8, String>`
        Ok(first as u8 + self.base)
    }
}
