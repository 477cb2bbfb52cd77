// Seed: expressions and statements.
fn main() {
    let x = 1 + 2 * 3 - -4 as i64;
    let r = &raw const x;
    let y = if let Some(v) = opt && v > 0 { v } else { 0 };
    'outer: for i in 0..=10 {
        while let Some(_) = it.next() { continue 'outer; }
        loop { break 'outer; }
    }
    let s = S { a, b: 2, ..Default::default() };
    let c = move |a: u8, b| -> u8 { a + b };
    let f = async move { fut.await? };
    match v {
        0 | 1 if x < 2 => {}
        2..=5 => println!("{}", v),
        [a, .., b] => (),
        S { a: ref mut q, .. } => return,
        _ => unreachable!(),
    }
    let arr = [0u8; 16];
    let t = (1,);
    x.0.1;
    a < -b;
    a <- b;
    let Some(z) = w else { panic!() };
    unsafe { *p = 'c' as u8 };
    const { 1 + 1 };
    b"bytes"; r#"raw"#; c"cstr"; 1e10f64; 0x_FF_u8; '\u{1F600}';
}
