// A closure body without braces extends as far as it can: the `+` is inside.
move |x: u8, (a, _)| x + a
