trait Local {
    async fn rc(&self) -> std::rc::Rc<u8>;
    async fn cell(&self, c: &std::cell::RefCell<u8>) -> u8 { *c.borrow() }
    async fn generic<T: Default>(&self) -> T { T::default() }
}
