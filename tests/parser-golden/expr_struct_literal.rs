// Field shorthand, a field with a value, and the base after `..`.
S { a, b: 1 + 2, ..Default::default() }
