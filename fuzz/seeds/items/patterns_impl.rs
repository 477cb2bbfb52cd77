impl Patterns for P {
    async fn tuple(&self, (a, b): (u8, u8), _: u8, mut c: u8) -> u8 { c += a; c + b }
    async fn strukt(&self, Point { x, y: ref why }: Point, [first, .., last]: [u8; 4]) -> u8 {
        x + *why + first + last
    }
    async fn nested(self, ((a, _), Wrapper(b)): ((u8, u8), Wrapper<u8>), ref r: String) -> usize {
        a as usize + b as usize + r.len()
    }
    async fn by_ref_pat(&self, &x: &u8, &mut y: &mut u8) -> u8 { x + y }
}
