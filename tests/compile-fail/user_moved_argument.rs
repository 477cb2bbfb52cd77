// An argument moved into the future is still the user's variable: using it
// after a move is reported at the user's use, naming the user's variable.
use tamblet::tamblet;

#[tamblet]
pub trait Sink {
    async fn take(&self, text: String) -> usize;
}

pub struct Twice;

#[tamblet]
impl Sink for Twice {
    async fn take(&self, text: String) -> usize {
        let moved = text;
        text.len() + moved.len() //~ ERROR 9 borrow of moved value: `text`: value borrowed here after move
    }
}
