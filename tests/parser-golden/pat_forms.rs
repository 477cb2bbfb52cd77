// A leading `|`, a binding with a subpattern, a tuple struct with a rest,
// a struct pattern with shorthand and rest, a reference and a range.
| ref mut x @ Some(_) | P(a, .., b) | S { f: &[1, ..], g, .. } | -1..=9
