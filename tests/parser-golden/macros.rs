// Macro calls in item, statement, expression, type and pattern position:
// their arguments stay raw token trees.
m! { a b c }
fn f() -> ty!(u8) {
    stmt![1, 2];
    let v = vec![1, 2] + mac!(x);
    match v { pat!(p) => {} }
}
