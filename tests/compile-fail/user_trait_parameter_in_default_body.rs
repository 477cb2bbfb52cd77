// A default body that moves a value of the trait's type parameter into its
// future: the parameter is not tied to the future's lifetime, so the compiler
// asks for a bound at the attribute.
use tamblet::tamblet;

#[tamblet]
pub trait Sink<T: Send> {
    fn push(&self, item: T);

    async fn push_later(&self, item: T) { //~ ERROR 5 the parameter type `T` may not live long enough: ...so that the type `T` will meet its required lifetime bounds
        self.push(item)
    }
}
