// The crate's documentation only where documentation is built or its
// examples tested: every other compile, a user's build among them, would
// scan its thirty kilobytes for links (1.4 % of this crate's compile).
#![cfg_attr(doc, doc = include_str!("doc.md"))]

// `#[tamblet]`: lets `async fn` stand in traits that are used through trait
// objects. Every `async fn` of the annotated trait or trait impl becomes a
// plain `fn` returning a pinned, boxed future.
//
// The rewriting is done by the C++ core (`src/`, `syntax/`). This file only
// registers the attribute and moves the two token streams across the C ABI of
// `include/tamblet_abi.h` and the result back. It never panics: anything the
// core hands back that cannot be rebuilt becomes one `compile_error!` at the
// call site.

use std::ffi::c_void;
use std::fmt;
use std::panic::{catch_unwind, AssertUnwindSafe};

use proc_macro::{token_stream, Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

/// Rewrites every `async fn` of a trait definition or trait impl so that the
/// trait can be used as `dyn Trait`: each becomes a plain `fn` returning
/// `Pin<Box<dyn Future<Output = T> + Send + 'tamblet>>`. Put it on the trait
/// and on every impl.
///
/// ```
/// use tamblet::tamblet;
///
/// #[tamblet]
/// trait Store {
///     async fn get(&self, key: &str) -> Option<u32>;
/// }
///
/// struct Fixed(u32);
///
/// #[tamblet]
/// impl Store for Fixed {
///     async fn get(&self, _key: &str) -> Option<u32> {
///         Some(self.0)
///     }
/// }
///
/// let store: Box<dyn Store> = Box::new(Fixed(7));
/// assert_eq!(block_on(store.get("any")), Some(7));
/// # fn block_on<F: std::future::Future>(future: F) -> F::Output {
/// #     use std::task::{Context, Poll, Wake, Waker};
/// #     struct Ignore;
/// #     impl Wake for Ignore {
/// #         fn wake(self: std::sync::Arc<Self>) {}
/// #     }
/// #     let waker = Waker::from(std::sync::Arc::new(Ignore));
/// #     match Box::pin(future).as_mut().poll(&mut Context::from_waker(&waker)) {
/// #         Poll::Ready(value) => value,
/// #         Poll::Pending => panic!("this example's futures finish at once"),
/// #     }
/// # }
/// ```
///
/// `#[tamblet(?Send)]`, on the trait and on its impls alike, leaves `Send` off
/// the futures, for types that stay on one thread (`Rc`, `Cell`):
///
/// ```
/// # use tamblet::tamblet;
/// #[tamblet(?Send)]
/// trait Counter {
///     async fn add(&self, n: u64) -> u64;
/// }
///
/// struct Local(std::cell::Cell<u64>);
///
/// #[tamblet(?Send)]
/// impl Counter for Local {
///     async fn add(&self, n: u64) -> u64 {
///         self.0.set(self.0.get() + n);
///         self.0.get()
///     }
/// }
///
/// let _counter: Box<dyn Counter> = Box::new(Local(std::cell::Cell::new(0)));
/// ```
///
/// The [crate documentation](crate) shows the generated signature, default
/// methods, lifetimes and generics, and the [common errors](crate#common-errors)
/// with their fixes.
#[proc_macro_attribute]
pub fn tamblet(args: TokenStream, item: TokenStream) -> TokenStream {
    match expand(args, item) {
        Ok(stream) => stream,
        Err(message) => compile_error(&message_of("internal error: ", &message, "")),
    }
}

/// The C ABI, mirrored from include/tamblet_abi.h: every constant and field
/// here has its namesake there (`TB_` before the constants), and
/// tests/abi_mirror.rs fails when a value, a field or a signature differs.
/// The layouts are asserted below at compile time, with the same offsets as
/// the header's own static assertions.
mod abi {
    use super::c_void;

    pub const IDENT: u8 = 0;
    pub const PUNCT: u8 = 1;
    pub const LITERAL: u8 = 2;
    pub const OPEN: u8 = 3;
    pub const CLOSE: u8 = 4;
    pub const REUSE: u8 = 5;
    pub const REPEAT: u8 = 6;
    pub const RUN: u8 = 7;
    pub const RUN_END: u8 = 8;
    pub const RUN_REPEAT: u8 = 9;

    pub const PAREN: u8 = 0;
    pub const BRACE: u8 = 1;
    pub const BRACKET: u8 = 2;
    pub const NONE: u8 = 3;

    pub const ALONE: u8 = 0;
    pub const JOINT: u8 = 1;

    pub const LITERAL_STRING_VALUE: u8 = 1;

    pub const SPAN_DERIVED_BIT: u32 = 0x8000_0000;
    pub const SPAN_CALL_SITE: u32 = 0xFFFF_FFFF;
    pub const SPAN_MIXED_SITE: u32 = 0xFFFF_FFFE;

    // No derived traits: nothing copies a record, and each derived impl costs
    // the coherence check of every user's build a few milliseconds.
    #[repr(C)]
    pub struct Record {
        pub kind: u8,
        pub delim: u8,
        pub spacing: u8,
        pub raw: u8,
        pub text_off: u32,
        pub text_len: u32,
        pub span: u32,
        pub aux: u32,
        pub match_: u32,
    }

    #[repr(C)]
    pub struct Stream {
        pub records: *const Record,
        pub count: u32,
        pub text: *const u8,
        pub text_len: u32,
        pub span_count: u32,
    }

    #[repr(C)]
    pub struct Derivation {
        pub location: u32,
        pub resolution: u32,
    }

    #[repr(C)]
    pub struct Output {
        pub records: *mut Record,
        pub count: u32,
        pub text: *mut u8,
        pub text_len: u32,
        pub derivations: *mut Derivation,
        pub derivation_count: u32,
        pub owner: *mut c_void,
    }

    /// The layouts, checked by the compiler. (Rust 1.63's dead-code lint
    /// does not count what only `const _` items use.)
    #[allow(dead_code)]
    mod layout {
        // An offset is found by filling each field of a value with one byte
        // repeated and reading the field at the header's offset
        // (`offset_of!` is newer than the crate's oldest Rust): a field
        // elsewhere, a padding byte or a byte past the end fails the
        // evaluation. Pointers are null, the one pointer value a constant
        // may show as bytes. One evaluation per struct: each is interpreted
        // in every user's build.
        use super::{Derivation, Output, Record, Stream};
        use std::mem::{align_of, size_of};
        use std::ptr::{null, null_mut};

        /// Whether each `(offset, size, expected)` of `fields` names a field
        /// of `value` of `size` bytes (1, 4 or 8) that holds `expected`.
        const fn holds<T>(value: &T, fields: &[(usize, usize, u64)]) -> bool {
            let base = value as *const T as *const u8;
            let mut f = 0;
            while f < fields.len() {
                let (offset, size, expected) = fields[f];
                // SAFETY: only the fields asked for are read, each whole; a
                // padding byte, a misaligned read or a byte past the end
                // stops the compilation.
                let found = unsafe {
                    let at = base.add(offset);
                    match size {
                        1 => *at as u64,
                        4 => *(at as *const u32) as u64,
                        8 => *(at as *const u64),
                        _ => return false,
                    }
                };
                if found != expected {
                    return false;
                }
                f += 1;
            }
            true
        }

        const P: usize = size_of::<usize>();
        const RECORD: usize = size_of::<Record>();
        const STREAM: usize = size_of::<Stream>();
        const DERIVATION: usize = size_of::<Derivation>();
        const OUTPUT: usize = size_of::<Output>();

        const fn record() -> Record {
            Record {
                kind: 1,
                delim: 2,
                spacing: 3,
                raw: 4,
                text_off: 0x0505_0505,
                text_len: 0x0606_0606,
                span: 0x0707_0707,
                aux: 0x0808_0808,
                match_: 0x0909_0909,
            }
        }
        const _: () = assert!(
            RECORD == 24 && align_of::<Record>() == 4
                && holds(
                    &record(),
                    &[
                        (0, 1, 1),
                        (1, 1, 2),
                        (2, 1, 3),
                        (3, 1, 4),
                        (4, 4, 0x0505_0505),
                        (8, 4, 0x0606_0606),
                        (12, 4, 0x0707_0707),
                        (16, 4, 0x0808_0808),
                        (20, 4, 0x0909_0909),
                    ],
                )
        );

        const fn stream() -> Stream {
            Stream { records: null(), count: 0x0101_0101, text: null(), text_len: 0x0202_0202, span_count: 0x0303_0303 }
        }
        const _: () = assert!(
            STREAM == 4 * P + if P > 4 { 0 } else { 4 } && align_of::<Stream>() == P
                && holds(
                    &stream(),
                    &[(0, P, 0), (P, 4, 0x0101_0101), (2 * P, P, 0), (3 * P, 4, 0x0202_0202), (3 * P + 4, 4, 0x0303_0303)],
                )
        );

        const fn derivation() -> Derivation {
            Derivation { location: 0x0101_0101, resolution: 0x0202_0202 }
        }
        const _: () = assert!(
            DERIVATION == 8 && align_of::<Derivation>() == 4
                && holds(
                    &derivation(),
                    &[(0, 4, 0x0101_0101), (4, 4, 0x0202_0202)],
                )
        );

        const fn output() -> Output {
            Output {
                records: null_mut(),
                count: 0x0101_0101,
                text: null_mut(),
                text_len: 0x0202_0202,
                derivations: null_mut(),
                derivation_count: 0x0303_0303,
                owner: null_mut(),
            }
        }
        const _: () = assert!(
            OUTPUT == 7 * P && align_of::<Output>() == P
                && holds(
                    &output(),
                    &[
                        (0, P, 0),
                        (P, 4, 0x0101_0101),
                        (2 * P, P, 0),
                        (3 * P, 4, 0x0202_0202),
                        (4 * P, P, 0),
                        (5 * P, 4, 0x0303_0303),
                        (6 * P, P, 0),
                    ],
                )
        );
    }

    /// The core's builder of the input streams (opaque).
    #[repr(C)]
    pub struct Builder {
        _private: [u8; 0],
    }

    extern "C" {
        pub fn tamblet_expand(args: *const Stream, item: *const Stream, out: *mut Output) -> i32;
        pub fn tamblet_free_output(out: *mut Output);
        pub fn tamblet_builder_new() -> *mut Builder;
        pub fn tamblet_builder_free(b: *mut Builder);
        pub fn tamblet_builder_text(b: *mut Builder, text: *const u8, len: usize);
        pub fn tamblet_builder_ident(b: *mut Builder);
        pub fn tamblet_builder_literal(b: *mut Builder);
        pub fn tamblet_builder_punct(b: *mut Builder, ch: u32, spacing: u8);
        pub fn tamblet_builder_open(b: *mut Builder, delim: u8);
        pub fn tamblet_builder_close(b: *mut Builder);
        pub fn tamblet_builder_next_stream(b: *mut Builder);
        pub fn tamblet_builder_streams(b: *const Builder, args: *mut Stream, item: *mut Stream) -> i32;
    }
}

/// The two input streams, built token by token by the core's builder (see
/// `tamblet_builder_*` in the ABI header: this crate is compiled without
/// optimisation in a user's build, so the per-token work is done in C++).
/// `objects` holds the compiler's own object of every token of both streams
/// in the builder's order (the whole `Group` for an OPEN, nothing for a
/// CLOSE): handed back for the core's REUSE records, and the source of every
/// input span handle.
struct Input {
    builder: *mut abi::Builder,
    objects: Vec<Option<TokenTree>>,
    args_len: usize,
}

impl Drop for Input {
    fn drop(&mut self) {
        // SAFETY: the builder came from tamblet_builder_new and is freed once.
        unsafe { abi::tamblet_builder_free(self.builder) }
    }
}

/// Token text goes straight into the builder.
struct TextSink(*mut abi::Builder);

impl fmt::Write for TextSink {
    fn write_str(&mut self, s: &str) -> fmt::Result {
        // SAFETY: the builder is alive while the Input that owns it is.
        unsafe { abi::tamblet_builder_text(self.0, s.as_ptr(), s.len()) };
        Ok(())
    }
}

impl Input {
    fn new(args: TokenStream, item: TokenStream) -> Result<Input, String> {
        // SAFETY: plain constructor; null is checked.
        let builder = unsafe { abi::tamblet_builder_new() };
        if builder.is_null() {
            return Err("out of memory".to_string());
        }
        let mut input = Input { builder, objects: Vec::new(), args_len: 0 };
        input.add(args);
        input.args_len = input.objects.len();
        // SAFETY: the builder is alive (owned by `input`).
        unsafe { abi::tamblet_builder_next_stream(builder) };
        input.add(item);
        Ok(input)
    }

    /// One pass over the stream; nested groups are followed with an explicit
    /// stack, so no nesting depth can exhaust the call stack.
    fn add(&mut self, stream: TokenStream) {
        let b = self.builder;
        let mut sink = TextSink(b);
        let mut parents: Vec<token_stream::IntoIter> = Vec::new();
        let mut iter = stream.into_iter();
        // SAFETY (every call below): the builder is alive while `self` is.
        loop {
            let tree = match iter.next() {
                Some(tree) => tree,
                None => {
                    iter = match parents.pop() {
                        Some(parent) => parent,
                        None => break,
                    };
                    unsafe { abi::tamblet_builder_close(b) };
                    self.objects.push(None);
                    continue;
                }
            };
            match &tree {
                TokenTree::Group(group) => {
                    unsafe { abi::tamblet_builder_open(b, delimiter_code(group.delimiter())) };
                    let inner = group.stream().into_iter();
                    parents.push(std::mem::replace(&mut iter, inner));
                }
                TokenTree::Ident(ident) => {
                    let _ = fmt::write(&mut sink, format_args!("{ident}"));
                    unsafe { abi::tamblet_builder_ident(b) };
                }
                TokenTree::Punct(punct) => {
                    let spacing = match punct.spacing() {
                        Spacing::Joint => abi::JOINT,
                        _ => abi::ALONE,
                    };
                    unsafe { abi::tamblet_builder_punct(b, punct.as_char() as u32, spacing) };
                }
                TokenTree::Literal(literal) => {
                    let _ = fmt::write(&mut sink, format_args!("{literal}"));
                    unsafe { abi::tamblet_builder_literal(b) };
                }
            }
            self.objects.push(Some(tree));
        }
    }

    /// The compiler's span behind an input span handle (see the ABI header).
    fn span(&self, handle: u32) -> Option<Span> {
        match (handle % 3, self.objects.get((handle / 3) as usize)) {
            (0, Some(Some(tree))) => Some(tree.span()),
            (1, Some(Some(TokenTree::Group(group)))) => Some(group.span_open()),
            (2, Some(Some(TokenTree::Group(group)))) => Some(group.span_close()),
            _ => None,
        }
    }
}

fn delimiter_code(d: Delimiter) -> u8 {
    match d {
        Delimiter::Parenthesis => abi::PAREN,
        Delimiter::Brace => abi::BRACE,
        Delimiter::Bracket => abi::BRACKET,
        Delimiter::None => abi::NONE,
    }
}

/// Frees the core's output however the rebuild ends.
struct OutputGuard(abi::Output);

impl Drop for OutputGuard {
    fn drop(&mut self) {
        // SAFETY: the output was filled by tamblet_expand (or is still empty,
        // which tamblet_free_output accepts) and is freed exactly once.
        unsafe { abi::tamblet_free_output(&mut self.0) }
    }
}

fn expand(args: TokenStream, item: TokenStream) -> Result<TokenStream, String> {
    let input = Input::new(args, item)?;
    let mut args_stream = abi::Stream { records: std::ptr::null(), count: 0, text: std::ptr::null(), text_len: 0, span_count: 0 };
    let mut item_stream = abi::Stream { records: std::ptr::null(), count: 0, text: std::ptr::null(), text_len: 0, span_count: 0 };
    // SAFETY: the builder is alive; the views stay valid until it is freed,
    // when `input` drops, after the core's last use of them.
    if unsafe { abi::tamblet_builder_streams(input.builder, &mut args_stream, &mut item_stream) } != 0 {
        return Err("the input could not be passed to the core".to_string());
    }
    let mut out = OutputGuard(abi::Output {
        records: std::ptr::null_mut(),
        count: 0,
        text: std::ptr::null_mut(),
        text_len: 0,
        derivations: std::ptr::null_mut(),
        derivation_count: 0,
        owner: std::ptr::null_mut(),
    });
    // SAFETY: both streams point into the builder, which outlives the call;
    // the core only reads them and writes `out`.
    let status = unsafe { abi::tamblet_expand(&args_stream, &item_stream, &mut out.0) };
    if status != 0 {
        return Err("the core could not produce a result".to_string());
    }
    rebuild(&out.0, &input)
}

/// A view of `len` elements at `ptr` of the core's output.
///
/// # Safety
/// A non-null `ptr` must point to `len` initialised elements that stay alive
/// and unchanged for `'a`.
unsafe fn view<'a, T>(ptr: *const T, len: u32) -> Result<&'a [T], String> {
    if len == 0 {
        return Ok(&[]);
    }
    if ptr.is_null() {
        return Err("output buffer missing".to_string());
    }
    Ok(std::slice::from_raw_parts(ptr, len as usize))
}

/// A stream of the output being rebuilt (a group's contents, a run, the whole
/// output): the streams of its earlier parts, which runs join as whole
/// streams, and the token trees after them, which are the trees from `start`
/// on of the one list that all open parts share (a list per part would grow
/// again in every group).
struct Part {
    pieces: Vec<TokenStream>,
    start: usize,
}

impl Part {
    fn new(trees: &[TokenTree]) -> Part {
        Part { pieces: Vec::new(), start: trees.len() }
    }

    fn push_stream(&mut self, trees: &mut Vec<TokenTree>, stream: TokenStream) {
        if trees.len() > self.start {
            self.pieces.push(trees.split_off(self.start).into_iter().collect());
        }
        self.pieces.push(stream);
    }

    fn into_stream(mut self, trees: &mut Vec<TokenTree>) -> TokenStream {
        if self.pieces.is_empty() {
            return trees.split_off(self.start).into_iter().collect();
        }
        if trees.len() > self.start {
            self.pieces.push(trees.split_off(self.start).into_iter().collect());
        }
        self.pieces.into_iter().collect()
    }
}

/// What an open part of the output becomes when it ends.
enum Frame {
    /// A group, kept in its keep slot when it is repeated later.
    Group(Delimiter, Span, Option<usize>),
    /// A run, kept in its run slot.
    Run(usize),
}

/// Turns the core's output records back into a token stream.
fn rebuild(out: &abi::Output, input: &Input) -> Result<TokenStream, String> {
    // SAFETY: the core's output stays alive until the OutputGuard drops, after
    // this function returns, and the core no longer touches it.
    let (records, text, derivations) = unsafe {
        (
            view(out.records, out.count)?,
            view(out.text, out.text_len)?,
            view(out.derivations, out.derivation_count)?,
        )
    };
    // Checked once as a whole: every token's text is a slice of it.
    let text = match std::str::from_utf8(text) {
        Ok(text) => text,
        Err(_) => return Err("token text is not UTF-8 in the output".to_string()),
    };
    let item_objects = input.objects.get(input.args_len..).unwrap_or(&[]);
    let mut derived: Vec<Span> = Vec::with_capacity(derivations.len());
    for d in derivations {
        // Each entry builds only on the entries before it.
        let location = resolve_span(d.location, input, &derived)?;
        let resolution = resolve_span(d.resolution, input, &derived)?;
        derived.push(location.resolved_at(resolution));
    }

    // New tokens by shape, with the first record of each: each shape is
    // built (and checked) once, or copied from its twin with a new span.
    let mut shapes: Vec<(TokenTree, &abi::Record)> = Vec::new();
    // The groups that come again later, kept once built, by keep slot.
    let mut repeated: Vec<Option<TokenTree>> = Vec::new();
    // The runs that come again later, by run slot, each kept as the stream
    // of an undelimited group: the same list type as the groups' (each list
    // type is more code compiled into every user's build), and no more
    // handles made or cloned than for the stream itself.
    let mut runs: Vec<Option<TokenTree>> = Vec::new();
    let mut open: Vec<(Frame, Part)> = Vec::new();
    let mut trees: Vec<TokenTree> = Vec::with_capacity(records.len());
    let mut current = Part::new(&trees);
    for record in records {
        let tree = match record.kind {
            abi::IDENT | abi::PUNCT | abi::LITERAL => {
                let shape = record.aux as usize;
                match shapes.get(shape) {
                    Some((tree, _)) => tree.clone(),
                    None if shape == shapes.len() => {
                        let tree = match shapes.get(record.match_ as usize) {
                            Some((twin, first)) => copy_twin(twin, first, record, input, &derived)?,
                            None => make_token(record, text, input, &derived)?,
                        };
                        shapes.push((tree.clone(), record));
                        tree
                    }
                    None => return Err(numbered("token shape ", record.aux, false, " out of order in the output")),
                }
            }
            abi::OPEN => {
                let delimiter = match record.delim {
                    abi::PAREN => Delimiter::Parenthesis,
                    abi::BRACE => Delimiter::Brace,
                    abi::BRACKET => Delimiter::Bracket,
                    abi::NONE => Delimiter::None,
                    other => return Err(numbered("bad delimiter ", other as u32, false, " in the output")),
                };
                let span = resolve_span(record.span, input, &derived)?;
                let keep = if record.raw == 1 { Some(slot(record, records.len(), "keep slot ")?) } else { None };
                open.push((Frame::Group(delimiter, span, keep), std::mem::replace(&mut current, Part::new(&trees))));
                continue;
            }
            abi::CLOSE => {
                let (delimiter, span, keep, parent) = match open.pop() {
                    Some((Frame::Group(delimiter, span, keep), parent)) => (delimiter, span, keep, parent),
                    _ => return Err("closing delimiter without an opening one in the output".to_string()),
                };
                let contents = std::mem::replace(&mut current, parent);
                let mut group = Group::new(delimiter, contents.into_stream(&mut trees));
                group.set_span(span);
                let tree = TokenTree::Group(group);
                if let Some(slot) = keep {
                    keep_in(&mut repeated, slot, tree.clone());
                }
                tree
            }
            abi::REPEAT => match repeated.get(record.text_off as usize) {
                Some(Some(tree)) => tree.clone(),
                _ => return Err(numbered("the output repeats a group before it is complete (", record.aux, false, ")")),
            },
            abi::REUSE => match item_objects.get(record.aux as usize) {
                Some(Some(tree)) => tree.clone(),
                _ => return Err(numbered("the output reuses a token that does not exist (", record.aux, false, ")")),
            },
            abi::RUN => {
                let slot = slot(record, records.len(), "run slot ")?;
                open.push((Frame::Run(slot), std::mem::replace(&mut current, Part::new(&trees))));
                continue;
            }
            abi::RUN_END => {
                let (slot, parent) = match open.pop() {
                    Some((Frame::Run(slot), parent)) => (slot, parent),
                    _ => return Err("end of a run that was not begun in the output".to_string()),
                };
                let stream = std::mem::replace(&mut current, parent).into_stream(&mut trees);
                keep_in(&mut runs, slot, TokenTree::Group(Group::new(Delimiter::None, stream.clone())));
                current.push_stream(&mut trees, stream);
                continue;
            }
            abi::RUN_REPEAT => {
                let stream = match runs.get(record.text_off as usize) {
                    Some(Some(TokenTree::Group(run))) => run.stream(),
                    _ => return Err(numbered("the output repeats a run before it is complete (", record.aux, false, ")")),
                };
                current.push_stream(&mut trees, stream);
                continue;
            }
            other => return Err(numbered("bad token kind ", other as u32, false, " in the output")),
        };
        trees.push(tree);
    }
    if !open.is_empty() {
        return Err("unclosed group in the output".to_string());
    }
    Ok(current.into_stream(&mut trees))
}

/// The keep or run slot of `record`; slots are dense, so fewer than records.
fn slot(record: &abi::Record, count: usize, what: &str) -> Result<usize, String> {
    let slot = record.text_off as usize;
    if slot >= count {
        return Err(numbered(what, record.text_off, false, " out of range in the output"));
    }
    Ok(slot)
}

fn keep_in(kept: &mut Vec<Option<TokenTree>>, slot: usize, value: TokenTree) {
    // Slots come in order, so this is one push at most but for a run kept
    // inside a group kept later.
    while kept.len() <= slot {
        kept.push(None);
    }
    kept[slot] = Some(value);
}

/// A new token made from its twin, an earlier shape that differs from it only
/// in the span (the same kind, form and text slice, checked here), by copying
/// it with the new span: cheaper than building and checking the token again.
fn copy_twin(twin: &TokenTree, first: &abi::Record, record: &abi::Record, input: &Input, derived: &[Span]) -> Result<TokenTree, String> {
    if first.kind != record.kind
        || first.raw != record.raw
        || (record.kind == abi::PUNCT && first.spacing != record.spacing)
        || first.text_off != record.text_off
        || first.text_len != record.text_len
    {
        return Err("a token's twin differs from it in the output".to_string());
    }
    let mut tree = twin.clone();
    tree.set_span(resolve_span(record.span, input, derived)?);
    Ok(tree)
}

/// A new identifier, punctuation or literal of the output.
fn make_token(record: &abi::Record, text: &str, input: &Input, derived: &[Span]) -> Result<TokenTree, String> {
    let span = resolve_span(record.span, input, derived)?;
    let text = text_of(text, record)?;
    Ok(match record.kind {
        abi::IDENT => TokenTree::Ident(make_ident(text, record.raw != 0, span)?),
        abi::PUNCT => TokenTree::Punct(make_punct(text, record.spacing, span)?),
        _ => TokenTree::Literal(make_literal(text, record.raw, span)?),
    })
}

fn resolve_span(handle: u32, input: &Input, derived: &[Span]) -> Result<Span, String> {
    let span = if handle == abi::SPAN_CALL_SITE {
        return Ok(Span::call_site());
    } else if handle == abi::SPAN_MIXED_SITE {
        return Ok(Span::mixed_site());
    } else if handle & abi::SPAN_DERIVED_BIT != 0 {
        derived.get((handle & !abi::SPAN_DERIVED_BIT) as usize).copied()
    } else {
        input.span(handle)
    };
    match span {
        Some(span) => Ok(span),
        None => Err(numbered("bad span handle ", handle, true, " in the output")),
    }
}

fn text_of<'a>(text: &'a str, record: &abi::Record) -> Result<&'a str, String> {
    let start = record.text_off as usize;
    // Both are 32-bit: their sum fits a 64-bit usize; on a narrower one a
    // wrapped sum is caught by the order check.
    let end = start.wrapping_add(record.text_len as usize);
    match if end >= start { text.get(start..end) } else { None } {
        Some(slice) => Ok(slice),
        None => Err("token text out of range in the output".to_string()),
    }
}

/// A message of the host's own: `before`, `text` and `after` joined (fewer
/// formatting instances compiled into every user's build than `format!`).
fn message_of(before: &str, text: &str, after: &str) -> String {
    let mut message = String::with_capacity(before.len() + text.len() + after.len());
    message.push_str(before);
    message.push_str(text);
    message.push_str(after);
    message
}

/// The same with a number in decimal or, with `hex`, as `0x` and lowercase
/// hexadecimal digits (as `{}` and `{:#x}` write it).
fn numbered(before: &str, number: u32, hex: bool, after: &str) -> String {
    let base = if hex { 16 } else { 10 };
    let mut digits = [0u8; 12];
    let mut at = digits.len();
    let mut rest = number;
    loop {
        at -= 1;
        digits[at] = b"0123456789abcdef"[(rest % base) as usize];
        rest /= base;
        if rest == 0 {
            break;
        }
    }
    if hex {
        at -= 2;
        digits[at] = b'0';
        digits[at + 1] = b'x';
    }
    // ASCII digits: always UTF-8.
    let text = std::str::from_utf8(&digits[at..]).unwrap_or("");
    message_of(before, text, after)
}

// Written as plain loops and byte matches: this crate is compiled without
// optimisation in a user's build, where every iterator adapter is a call,
// and compiled before the user's crate, where each generic instance used
// here is more code to compile.
fn is_ascii_ident(s: &str) -> bool {
    let bytes = s.as_bytes();
    if !matches!(bytes.first(), Some(b'_' | b'a'..=b'z' | b'A'..=b'Z')) {
        return false;
    }
    for &b in bytes {
        if !matches!(b, b'_' | b'a'..=b'z' | b'A'..=b'Z' | b'0'..=b'9') {
            return false;
        }
    }
    true
}

/// The message for a name that cannot be an identifier.
fn not_an_identifier(name: &str, raw: bool) -> String {
    message_of(if raw { "`r#" } else { "`" }, name, "` is not a valid identifier")
}

/// Whether the text is one character: one byte that does not continue a
/// character of several.
fn is_one_char(text: &str) -> bool {
    let mut starts = 0;
    for &b in text.as_bytes() {
        starts += usize::from(b & 0xC0 != 0x80);
    }
    starts == 1
}

fn make_ident(name: &str, raw: bool, span: Span) -> Result<Ident, String> {
    if is_ascii_ident(name) {
        if !raw {
            return Ok(Ident::new(name, span));
        }
        // The names that cannot be raw identifiers.
        if matches!(name, "_" | "self" | "super" | "crate" | "Self") {
            return Err(not_an_identifier(name, raw));
        }
        return Ok(Ident::new_raw(name, span));
    }
    let mut ascii = true;
    for &b in name.as_bytes() {
        ascii &= b < 0x80;
    }
    if ascii {
        return Err(not_an_identifier(name, raw));
    }
    // Non-ASCII identifiers follow Unicode rules that only the compiler knows
    // in full; its refusal is a panic, caught here and reported like the rest.
    match catch_unwind(AssertUnwindSafe(|| if raw { Ident::new_raw(name, span) } else { Ident::new(name, span) })) {
        Ok(ident) => Ok(ident),
        Err(_) => Err(not_an_identifier(name, raw)),
    }
}

fn make_punct(text: &str, spacing: u8, span: Span) -> Result<Punct, String> {
    let c = match text.as_bytes() {
        [b] if b.is_ascii() => char::from(*b),
        _ if is_one_char(text) => return Err(message_of("`", text, "` is not a punctuation character")),
        _ => return Err(message_of("punctuation `", text, "` is not one character")),
    };
    if !matches!(
        c,
        '=' | '<' | '>' | '!' | '~' | '+' | '-' | '*' | '/' | '%' | '^' | '&' | '|' | '@' | '.' | ',' | ';' | ':' | '#'
            | '$' | '?' | '\''
    ) {
        return Err(message_of("`", text, "` is not a punctuation character"));
    }
    let spacing = match spacing {
        abi::ALONE => Spacing::Alone,
        abi::JOINT => Spacing::Joint,
        other => return Err(numbered("bad spacing ", other as u32, false, " in the output")),
    };
    let mut punct = Punct::new(c, spacing);
    punct.set_span(span);
    Ok(punct)
}

fn make_literal(text: &str, form: u8, span: Span) -> Result<Literal, String> {
    let mut literal = if form == abi::LITERAL_STRING_VALUE {
        Literal::string(text)
    } else {
        match text.parse::<Literal>() {
            Ok(literal) => literal,
            Err(_) => return Err(message_of("`", text, "` is not a literal")),
        }
    };
    literal.set_span(span);
    Ok(literal)
}

/// `::core::compile_error! { "message" }` at the call site: what the host
/// returns when the core's output cannot be had or cannot be rebuilt.
// `vec!` would compile a boxed array of its own.
#[allow(clippy::vec_init_then_push)]
fn compile_error(message: &str) -> TokenStream {
    // Lexed text has call-site spans, and written with a space after every
    // token but a joint one, the spacing of tokens built one by one (the
    // compiler's printing shows the difference otherwise): the same tokens
    // for less code compiled into every user's build.
    let path = match ":: core :: compile_error ! ".parse::<TokenStream>() {
        Ok(path) => path,
        Err(_) => TokenStream::new(),
    };
    // Both made with call-site spans.
    let group = Group::new(Delimiter::Brace, TokenTree::Literal(Literal::string(message)).into());
    // A drained Vec, like every other stream joined here: one instance of
    // the compiler's FromIterator for all of them.
    let mut parts = Vec::with_capacity(2);
    parts.push(path);
    parts.push(TokenStream::from(TokenTree::Group(group)));
    parts.into_iter().collect()
}

#[cfg(test)]
mod tests {
    use super::{is_one_char, message_of, numbered};

    #[test]
    fn numbers_are_written_as_the_formatting_macros_write_them() {
        for &n in &[0u32, 1, 9, 10, 15, 16, 255, 4096, 0x7FFF_FFFF, 0x8000_0000, 0xFFFF_FFFE, u32::MAX] {
            assert_eq!(numbered("a ", n, false, " b"), format!("a {n} b"));
            assert_eq!(numbered("bad span handle ", n, true, " in the output"), format!("bad span handle {n:#x} in the output"));
        }
        assert_eq!(message_of("`r#", "self", "` is not a valid identifier"), "`r#self` is not a valid identifier");
        assert_eq!(message_of("", "", ""), "");
    }

    #[test]
    fn one_char_is_told_from_several_and_none() {
        for text in ["", "+", "é", "€", "😀", "++", "+é", "é+", "éé", "😀😀", "\u{0}"] {
            assert_eq!(is_one_char(text), text.chars().count() == 1, "{text:?}");
        }
    }
}
