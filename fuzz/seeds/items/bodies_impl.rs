impl Bodies for B {
    async fn early(&self, x: u8) -> Result<u8, String> {
        if x == 0 { return Err("zero".into()); }
        let y = self.fallible(x)?;
        let z = async move { y + 1 }.await;
        let c = |v: u8| v + self.base + z;
        Ok(c(x))
    }
    async fn loops(&mut self) -> u8 {
        let mut n = 0;
        'outer: for i in 0..10 {
            while n < i { n += 1; if n > 5 { break 'outer; } }
            loop { break; }
        }
        match self.state { State::A => n, State::B(v) if v > n => v, _ => 0 }
    }
    async fn macros(&self) -> String {
        println!("{}", self.name);
        let v = vec![self.a, self.b];
        format!("{:?} {}", v, stringify!(self))
    }
    async fn items_inside(&self) -> u8 {
        fn helper(x: u8) -> u8 { x }
        struct Local { v: u8 }
        impl Local { fn get(&self) -> u8 { self.v } }
        helper(Local { v: self.v }.get())
    }
}
