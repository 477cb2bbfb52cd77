// Reserved words where names must stand: the compiler reports each once and
// reads it on as the name, and so does the attribute, which writes it raw
// (`r#let`) wherever the rewrite puts it. Nothing else is reported: the trait
// and the impl are made, and the uses below, through `dyn` and through the
// impl, check. (`mut: u8` is the compiler's own different error.)
#![allow(non_camel_case_types)]
use tamblet::tamblet;

#[tamblet]
pub trait Store {
    type in; //~ ERROR 10 expected identifier, found keyword `in`: expected identifier, found keyword
    async fn get<let: Send>(&self, v: Vec<r#let>) -> u8 //~ ERROR 18 expected identifier, found keyword `let`: expected identifier, found keyword
    where
        Self: Sized;
    async fn pick<const fn: usize>(&self) -> usize //~ ERROR 25 expected identifier, found keyword `fn`: expected identifier, found keyword
    where
        Self: Sized;
    async fn put(&self, mut: u8); //~ ERROR 28 expected identifier, found `:`: expected identifier
    async fn move(&self) -> u8 { //~ ERROR 14 expected identifier, found keyword `move`: expected identifier, found keyword
        7
    }
    async fn take(&self, loop: u8) -> u8 { //~ ERROR 26 expected identifier, found keyword `loop`: expected identifier, found keyword
        r#loop
    }
}

pub struct Mem;

#[tamblet]
impl Store for Mem {
    type in = u8; //~ ERROR 10 expected identifier, found keyword `in`: expected identifier, found keyword
    async fn get<let: Send>(&self, v: Vec<r#let>) -> u8 //~ ERROR 18 expected identifier, found keyword `let`: expected identifier, found keyword
    where
        Self: Sized,
    {
        let _ = v;
        1
    }
    async fn pick<const fn: usize>(&self) -> usize //~ ERROR 25 expected identifier, found keyword `fn`: expected identifier, found keyword
    where
        Self: Sized,
    {
        r#fn
    }
    async fn put(&self, mut: u8) { //~ ERROR 28 expected identifier, found `:`: expected identifier
        let _ = r#mut;
    }
}

#[tamblet(?Send)]
pub trait while { //~ ERROR 11 expected identifier, found keyword `while`: expected identifier, found keyword
    async fn run(&self) -> u8;
}

#[tamblet(?Send)]
impl r#while for Mem {
    async fn run(&self) -> u8 {
        3
    }
}

pub async fn through_dyn(s: &(dyn Store<r#in = u8> + Sync), w: &dyn r#while) -> u8 {
    s.put(3).await;
    s.r#move().await + s.take(4).await + w.run().await
}

pub async fn through_the_impl(m: &Mem) -> usize {
    m.get(vec![5u8]).await as usize + m.pick::<6>().await
}

fn main() {}
