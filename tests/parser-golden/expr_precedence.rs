// `*` binds tighter than `+`, `+` tighter than `<`, `<` tighter than `&&`,
// `&&` tighter than `||`; a unary minus and `as` tighter than `*`.
a || b && c < d + -e * f as u8
