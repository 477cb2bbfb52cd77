//! `#[tamblet]` on a trait and its impl, used as ordinary Rust code.

use tamblet::tamblet;

#[tamblet]
pub trait Shape {
    /// The area, in whole units.
    fn area(&self) -> u32;
    fn name(&self) -> String {
        format!("shape of area {}", self.area())
    }
}

struct Rect {
    w: u32,
    h: u32,
}

#[tamblet]
impl Shape for Rect {
    fn area(&self) -> u32 {
        self.w * self.h
    }
}

#[tamblet()]
pub trait Empty {}

#[tamblet(?Send)]
pub trait Local<T: Clone + 'static>: Shape
where
    T: Default,
{
    const ID: u8 = 7;
    type Out;
    fn take(&self, value: T) -> Self::Out;
}

impl Empty for Rect {}

#[tamblet]
impl Local<String> for Rect {
    type Out = (u8, String);
    fn take(&self, value: String) -> (u8, String) {
        (<Self as Local<String>>::ID, value + "!")
    }
}

#[test]
fn annotated_items_work_as_written() {
    let r = Rect { w: 3, h: 4 };
    let shape: &dyn Shape = &r;
    assert_eq!(shape.area(), 12);
    assert_eq!(shape.name(), "shape of area 12");
    assert_eq!(r.take("hi".to_string()), (7, "hi!".to_string()));
}

// Raw identifiers, lifetimes, literals with suffixes and every delimiter pass
// through the bridge intact.
#[tamblet]
pub trait Tricky<'a> {
    fn r#type(&self, r#in: &'a [u8; 2]) -> u64 {
        let t = (r#in[0] as u64, 0x10_u64, 1e3_f64 as u64);
        let s = r##"raw "string""##;
        let c = b'\'';
        t.0 + t.1 + t.2 + s.len() as u64 + c as u64 + 'x' as u64
    }
}

impl<'a> Tricky<'a> for Rect {}

#[test]
fn tokens_survive_the_bridge() {
    let r = Rect { w: 1, h: 1 };
    assert_eq!(r.r#type(&[5, 6]), 5 + 16 + 1000 + 12 + 39 + 120);
}

macro_rules! with_invisible_group {
    ($e:expr) => {
        #[tamblet]
        pub trait Doubled {
            fn doubled(&self) -> u32 {
                $e * 2
            }
        }
    };
}

// `$e` arrives inside a none-delimited group: `1 + 2` must stay one operand.
with_invisible_group!(1 + 2);

impl Doubled for Rect {}

#[test]
fn invisible_groups_keep_their_grouping() {
    assert_eq!(Rect { w: 0, h: 0 }.doubled(), 6);
}
