// A struct literal is not allowed as an `if` condition: the `{` starts the
// block, and `a: 1` is not a statement.
if S { a: 1 } {}
