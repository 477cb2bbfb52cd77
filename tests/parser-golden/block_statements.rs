// A let with a type and an else block, a lone `;`, an item between
// statements, an expression statement, a statement macro, a block-like
// expression without `;`, and the tail expression.
{
    let Some(a): Option<u8> = f() else { return };
    ;
    fn inner() {}
    g(a);
    println!("{}", a);
    if a {} else {}
    a
}
