#![doc = include_str!("doc.md")]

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
use std::panic::{catch_unwind, AssertUnwindSafe};

use proc_macro::{token_stream, Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

/// Rewrites every `async fn` of a trait definition or trait impl so that the
/// trait can be used as `dyn Trait`. `#[tamblet(?Send)]` leaves the `Send`
/// bound off the returned futures.
#[proc_macro_attribute]
pub fn tamblet(args: TokenStream, item: TokenStream) -> TokenStream {
    let mut spans = Vec::new();
    let args = Flat::new(args, &mut spans);
    let item = Flat::new(item, &mut spans);
    expand(&args, &item, &spans).unwrap_or_else(|message| compile_error(&format!("internal error: {message}")))
}

/// The C ABI, mirrored from include/tamblet_abi.h.
mod abi {
    use super::c_void;

    pub const IDENT: u8 = 0;
    pub const PUNCT: u8 = 1;
    pub const LITERAL: u8 = 2;
    pub const OPEN: u8 = 3;
    pub const CLOSE: u8 = 4;
    pub const REUSE: u8 = 5;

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

    #[repr(C)]
    #[derive(Clone, Copy, Default)]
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

    extern "C" {
        pub fn tamblet_expand(args: *const Stream, item: *const Stream, out: *mut Output) -> i32;
        pub fn tamblet_free_output(out: *mut Output);
    }
}

/// A token stream flattened into ABI records, with the compiler's own object
/// for every token (the whole `Group` for an OPEN) so that the ones the core
/// returns unchanged are handed back as they came.
#[derive(Default)]
struct Flat {
    records: Vec<abi::Record>,
    text: String,
    objects: Vec<Option<TokenTree>>,
}

impl Flat {
    /// One pass over the stream; nested groups are followed with an explicit
    /// stack, so no nesting depth can exhaust the call stack.
    fn new(stream: TokenStream, spans: &mut Vec<Span>) -> Flat {
        let mut flat = Flat::default();
        let mut parents: Vec<(token_stream::IntoIter, usize)> = Vec::new();
        let mut iter = stream.into_iter();
        loop {
            let Some(tree) = iter.next() else {
                let Some((parent, open)) = parents.pop() else { break };
                iter = parent;
                flat.close_group(open, spans);
                continue;
            };
            match tree {
                TokenTree::Group(group) => {
                    let open = flat.records.len();
                    let span = push_span(spans, group.span());
                    let aux = push_span(spans, group.span_open());
                    flat.records.push(abi::Record {
                        kind: abi::OPEN,
                        delim: delimiter_code(group.delimiter()),
                        span,
                        aux,
                        ..Default::default()
                    });
                    let inner = group.stream().into_iter();
                    flat.objects.push(Some(TokenTree::Group(group)));
                    parents.push((std::mem::replace(&mut iter, inner), open));
                }
                TokenTree::Ident(ident) => {
                    let text = ident.to_string();
                    let (raw, name) = match text.strip_prefix("r#") {
                        Some(name) => (1, name),
                        None => (0, text.as_str()),
                    };
                    let (text_off, text_len) = flat.push_text(name);
                    let span = push_span(spans, ident.span());
                    flat.records.push(abi::Record { kind: abi::IDENT, raw, text_off, text_len, span, ..Default::default() });
                    flat.objects.push(Some(TokenTree::Ident(ident)));
                }
                TokenTree::Punct(punct) => {
                    let (text_off, text_len) = flat.push_text(punct.as_char().encode_utf8(&mut [0; 4]));
                    let spacing = match punct.spacing() {
                        Spacing::Joint => abi::JOINT,
                        _ => abi::ALONE,
                    };
                    let span = push_span(spans, punct.span());
                    flat.records.push(abi::Record { kind: abi::PUNCT, spacing, text_off, text_len, span, ..Default::default() });
                    flat.objects.push(Some(TokenTree::Punct(punct)));
                }
                TokenTree::Literal(literal) => {
                    let (text_off, text_len) = flat.push_text(&literal.to_string());
                    let span = push_span(spans, literal.span());
                    flat.records.push(abi::Record { kind: abi::LITERAL, text_off, text_len, span, ..Default::default() });
                    flat.objects.push(Some(TokenTree::Literal(literal)));
                }
            }
        }
        flat
    }

    fn close_group(&mut self, open: usize, spans: &mut Vec<Span>) {
        let close = self.records.len();
        let (delim, span) = match self.records.get_mut(open) {
            Some(record) => {
                record.match_ = close as u32;
                (record.delim, record.span)
            }
            None => (abi::NONE, 0),
        };
        let aux = match self.objects.get(open) {
            Some(Some(TokenTree::Group(group))) => push_span(spans, group.span_close()),
            _ => span,
        };
        self.records.push(abi::Record { kind: abi::CLOSE, delim, span, aux, match_: open as u32, ..Default::default() });
        self.objects.push(None);
    }

    /// Offsets are cut to 32 bits here; `stream` refuses a flat stream whose
    /// sizes do not fit, so a cut offset never reaches the core.
    fn push_text(&mut self, s: &str) -> (u32, u32) {
        let off = self.text.len() as u32;
        self.text.push_str(s);
        (off, s.len() as u32)
    }

    fn stream(&self, span_count: u32) -> Result<abi::Stream, String> {
        let count = u32::try_from(self.records.len()).map_err(|_| "too many tokens".to_string())?;
        let text_len = u32::try_from(self.text.len()).map_err(|_| "token text too large".to_string())?;
        Ok(abi::Stream { records: self.records.as_ptr(), count, text: self.text.as_ptr(), text_len, span_count })
    }
}

fn push_span(spans: &mut Vec<Span>, span: Span) -> u32 {
    spans.push(span);
    (spans.len() - 1) as u32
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

fn expand(args: &Flat, item: &Flat, spans: &[Span]) -> Result<TokenStream, String> {
    let span_count = u32::try_from(spans.len())
        .ok()
        .filter(|&n| n < abi::SPAN_DERIVED_BIT)
        .ok_or_else(|| "too many spans".to_string())?;
    let args_stream = args.stream(span_count)?;
    let item_stream = item.stream(span_count)?;
    let mut out = OutputGuard(abi::Output {
        records: std::ptr::null_mut(),
        count: 0,
        text: std::ptr::null_mut(),
        text_len: 0,
        derivations: std::ptr::null_mut(),
        derivation_count: 0,
        owner: std::ptr::null_mut(),
    });
    // SAFETY: both streams point into `args` and `item`, which outlive the
    // call; the core only reads them and writes `out`.
    let status = unsafe { abi::tamblet_expand(&args_stream, &item_stream, &mut out.0) };
    if status != 0 {
        return Err("the core could not produce a result".to_string());
    }
    rebuild(&out.0, item, spans)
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

/// Turns the core's output records back into a token stream.
fn rebuild(out: &abi::Output, item: &Flat, spans: &[Span]) -> Result<TokenStream, String> {
    // SAFETY: the core's output stays alive until the OutputGuard drops, after
    // this function returns, and the core no longer touches it.
    let (records, text, derivations) = unsafe {
        (
            view(out.records, out.count)?,
            view(out.text, out.text_len)?,
            view(out.derivations, out.derivation_count)?,
        )
    };
    let mut derived: Vec<Span> = Vec::with_capacity(derivations.len());
    for d in derivations {
        // Each entry builds only on the entries before it.
        let location = resolve_span(d.location, spans, &derived)?;
        let resolution = resolve_span(d.resolution, spans, &derived)?;
        derived.push(location.resolved_at(resolution));
    }

    let mut open_groups: Vec<(Delimiter, Span, Vec<TokenTree>)> = Vec::new();
    let mut current: Vec<TokenTree> = Vec::with_capacity(records.len());
    for record in records {
        let tree = match record.kind {
            abi::IDENT => {
                let span = resolve_span(record.span, spans, &derived)?;
                TokenTree::Ident(make_ident(text_of(text, record)?, record.raw != 0, span)?)
            }
            abi::PUNCT => {
                let span = resolve_span(record.span, spans, &derived)?;
                TokenTree::Punct(make_punct(text_of(text, record)?, record.spacing, span)?)
            }
            abi::LITERAL => {
                let span = resolve_span(record.span, spans, &derived)?;
                TokenTree::Literal(make_literal(text_of(text, record)?, record.raw, span)?)
            }
            abi::OPEN => {
                let delimiter = match record.delim {
                    abi::PAREN => Delimiter::Parenthesis,
                    abi::BRACE => Delimiter::Brace,
                    abi::BRACKET => Delimiter::Bracket,
                    abi::NONE => Delimiter::None,
                    other => return Err(format!("bad delimiter {other} in the output")),
                };
                let span = resolve_span(record.span, spans, &derived)?;
                open_groups.push((delimiter, span, std::mem::take(&mut current)));
                continue;
            }
            abi::CLOSE => {
                let (delimiter, span, parent) =
                    open_groups.pop().ok_or_else(|| "closing delimiter without an opening one in the output".to_string())?;
                let contents = std::mem::replace(&mut current, parent);
                let mut group = Group::new(delimiter, contents.into_iter().collect());
                group.set_span(span);
                TokenTree::Group(group)
            }
            abi::REUSE => item
                .objects
                .get(record.aux as usize)
                .and_then(Option::clone)
                .ok_or_else(|| format!("the output reuses a token that does not exist ({})", record.aux))?,
            other => return Err(format!("bad token kind {other} in the output")),
        };
        current.push(tree);
    }
    if !open_groups.is_empty() {
        return Err("unclosed group in the output".to_string());
    }
    Ok(current.into_iter().collect())
}

fn resolve_span(handle: u32, spans: &[Span], derived: &[Span]) -> Result<Span, String> {
    let span = match handle {
        abi::SPAN_CALL_SITE => Some(Span::call_site()),
        abi::SPAN_MIXED_SITE => Some(Span::mixed_site()),
        h if h & abi::SPAN_DERIVED_BIT != 0 => derived.get((h & !abi::SPAN_DERIVED_BIT) as usize).copied(),
        h => spans.get(h as usize).copied(),
    };
    span.ok_or_else(|| format!("bad span handle {handle:#x} in the output"))
}

fn text_of<'a>(text: &'a [u8], record: &abi::Record) -> Result<&'a str, String> {
    let start = record.text_off as usize;
    let bytes = start
        .checked_add(record.text_len as usize)
        .and_then(|end| text.get(start..end))
        .ok_or_else(|| "token text out of range in the output".to_string())?;
    std::str::from_utf8(bytes).map_err(|_| "token text is not UTF-8 in the output".to_string())
}

fn is_ascii_ident(s: &str) -> bool {
    let mut bytes = s.bytes();
    matches!(bytes.next(), Some(b'_' | b'a'..=b'z' | b'A'..=b'Z'))
        && bytes.all(|b| b == b'_' || b.is_ascii_alphanumeric())
}

fn make_ident(name: &str, raw: bool, span: Span) -> Result<Ident, String> {
    let invalid = || format!("`{}{name}` is not a valid identifier", if raw { "r#" } else { "" });
    if is_ascii_ident(name) {
        if !raw {
            return Ok(Ident::new(name, span));
        }
        // The names that cannot be raw identifiers.
        if matches!(name, "_" | "self" | "super" | "crate" | "Self") {
            return Err(invalid());
        }
        return Ok(Ident::new_raw(name, span));
    }
    if name.is_ascii() {
        return Err(invalid());
    }
    // Non-ASCII identifiers follow Unicode rules that only the compiler knows
    // in full; its refusal is a panic, caught here and reported like the rest.
    catch_unwind(AssertUnwindSafe(|| if raw { Ident::new_raw(name, span) } else { Ident::new(name, span) }))
        .map_err(|_| invalid())
}

fn make_punct(text: &str, spacing: u8, span: Span) -> Result<Punct, String> {
    let mut chars = text.chars();
    let (Some(c), None) = (chars.next(), chars.next()) else {
        return Err(format!("punctuation `{text}` is not one character"));
    };
    if !"=<>!~+-*/%^&|@.,;:#$?'".contains(c) {
        return Err(format!("`{c}` is not a punctuation character"));
    }
    let spacing = match spacing {
        abi::ALONE => Spacing::Alone,
        abi::JOINT => Spacing::Joint,
        other => return Err(format!("bad spacing {other} in the output")),
    };
    let mut punct = Punct::new(c, spacing);
    punct.set_span(span);
    Ok(punct)
}

fn make_literal(text: &str, form: u8, span: Span) -> Result<Literal, String> {
    let mut literal = if form == abi::LITERAL_STRING_VALUE {
        Literal::string(text)
    } else {
        text.parse::<Literal>().map_err(|_| format!("`{text}` is not a literal"))?
    };
    literal.set_span(span);
    Ok(literal)
}

/// `::core::compile_error! { "message" }` at the call site: what the host
/// returns when the core's output cannot be had or cannot be rebuilt.
fn compile_error(message: &str) -> TokenStream {
    let span = Span::call_site();
    let punct = |c, spacing| {
        let mut p = Punct::new(c, spacing);
        p.set_span(span);
        TokenTree::Punct(p)
    };
    let mut literal = Literal::string(message);
    literal.set_span(span);
    let mut group = Group::new(Delimiter::Brace, TokenTree::Literal(literal).into());
    group.set_span(span);
    [
        punct(':', Spacing::Joint),
        punct(':', Spacing::Alone),
        TokenTree::Ident(Ident::new("core", span)),
        punct(':', Spacing::Joint),
        punct(':', Spacing::Alone),
        TokenTree::Ident(Ident::new("compile_error", span)),
        punct('!', Spacing::Alone),
        TokenTree::Group(group),
    ]
    .into_iter()
    .collect()
}
