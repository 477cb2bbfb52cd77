// A let chain in an `if`, an `else if`, a labeled loop with a break value,
// and a match with a guard and an or-pattern.
if let Some(x) = y && x > 0 {
    'outer: loop { break 'outer x; }
} else if z {
    match w { A | B if c => 1, _ => { 2 } }
} else {
    for i in 0..n { continue; }
}
