//! Loads the built macro library into the proc-macro server that editors use
//! (the one that ships with the toolchain, in `libexec/`), lists its macros
//! and expands items through it, as an editor would.
//!
//! The server speaks one JSON request and one JSON response per line on its
//! standard input and output. Token trees travel as a "flat tree": arrays of
//! numbers for subtrees, literals, punctuation, identifiers and the children
//! of each subtree, plus a table of strings. Spans are plain numbers in the
//! server's default span mode, so every input token gets a distinct one and
//! the test can check where each output token's span came from.

use std::io::{BufRead, BufReader, Write};
use std::path::{Path, PathBuf};
use std::process::{Child, ChildStdin, Command, Stdio};
use std::sync::mpsc;
use std::time::Duration;

mod rustc_support;
use rustc_support::json::Json;

const CALL_SITE: u32 = 1_000_001;
const DEF_SITE: u32 = 1_000_000;
const MIXED_SITE: u32 = 1_000_002;

// ---------------------------------------------------------------------------
// Finding the server and the library.

fn server_path() -> Result<PathBuf, String> {
    let rustc = std::env::var("RUSTC").unwrap_or_else(|_| "rustc".to_string());
    let output = Command::new(&rustc)
        .args(["--print", "sysroot"])
        .output()
        .map_err(|e| format!("cannot run `{rustc} --print sysroot`: {e}"))?;
    let sysroot = String::from_utf8_lossy(&output.stdout).trim().to_string();
    let name = format!("rust-analyzer-proc-macro-srv{}", std::env::consts::EXE_SUFFIX);
    Ok(Path::new(&sysroot).join("libexec").join(name))
}

/// The `deps/` directories that may hold the built library: the one this
/// test binary lives in first, then those under `CARGO_TARGET_DIR`.
fn candidate_dirs() -> Vec<PathBuf> {
    let mut dirs = Vec::new();
    if let Some(deps) = std::env::current_exe().ok().and_then(|exe| exe.parent().map(Path::to_path_buf)) {
        dirs.push(deps);
    }
    if let Ok(target) = std::env::var("CARGO_TARGET_DIR") {
        for profile in ["debug", "release"] {
            dirs.push(Path::new(&target).join(profile).join("deps"));
        }
    }
    dirs
}

/// The newest `libtamblet-*.so` (or the platform's equivalent) in the first
/// directory that has one. Cargo builds it before this test, which uses it.
fn library_path() -> Result<PathBuf, String> {
    let prefix = format!("{}tamblet-", std::env::consts::DLL_PREFIX);
    let suffix = std::env::consts::DLL_SUFFIX;
    let dirs = candidate_dirs();
    for dir in &dirs {
        let entries = match std::fs::read_dir(dir) {
            Ok(entries) => entries,
            Err(_) => continue,
        };
        let newest = entries
            .filter_map(Result::ok)
            .filter(|entry| {
                let name = entry.file_name().to_string_lossy().into_owned();
                name.starts_with(&prefix) && name.ends_with(suffix)
            })
            .filter_map(|entry| Some((entry.metadata().ok()?.modified().ok()?, entry.path())))
            .max();
        if let Some((_, path)) = newest {
            return Ok(path);
        }
    }
    Err(format!("no {prefix}*{suffix} in {dirs:?}"))
}

// The server's answers, read with the tests' JSON reader.

/// An array of numbers that fit in `u32`; none for anything else.
fn numbers(value: &Json) -> Option<Vec<u32>> {
    let items = match value {
        Json::Array(items) => items,
        _ => return None,
    };
    let mut out = Vec::with_capacity(items.len());
    for item in items {
        match item {
            Json::Number(n) if *n >= 0.0 && *n <= f64::from(u32::MAX) => out.push(*n as u32),
            _ => return None,
        }
    }
    Some(out)
}

/// An array of strings; none for anything else.
fn strings(value: &Json) -> Option<Vec<String>> {
    let items = match value {
        Json::Array(items) => items,
        _ => return None,
    };
    items.iter().map(|item| item.as_str().map(str::to_string)).collect()
}

fn json_string(text: &str) -> String {
    let mut out = String::from("\"");
    for c in text.chars() {
        match c {
            '"' => out.push_str("\\\""),
            '\\' => out.push_str("\\\\"),
            c if (c as u32) < 0x20 => out.push_str(&format!("\\u{:04x}", c as u32)),
            c => out.push(c),
        }
    }
    out.push('"');
    out
}

// ---------------------------------------------------------------------------
// Tokens: a small lexer for the test's inputs, and the flat-tree encoding.

#[derive(Clone, Debug, PartialEq)]
enum Tree {
    Ident(String, u32),
    Punct(char, bool, u32), // character, joint, span
    Literal(String, u8, u32), // text, kind, span
    Group(Delim, u32, u32, Vec<Tree>), // delimiter, open span, close span
}

#[derive(Clone, Copy, Debug, PartialEq)]
enum Delim {
    None = 0,
    Paren = 1,
    Brace = 2,
    Bracket = 3,
}

const LITERAL_INTEGER: u8 = 3;
const LITERAL_STR: u8 = 5;

/// Lexes Rust source into token trees; every token gets the next span
/// number from `next_span`. Handles what the tests write: identifiers,
/// lifetimes, integers, plain string literals, punctuation and groups.
fn lex(source: &str, next_span: &mut u32) -> Vec<Tree> {
    let chars: Vec<char> = source.chars().collect();
    let mut stack: Vec<(Delim, u32, Vec<Tree>)> = vec![(Delim::None, 0, Vec::new())];
    let mut i = 0;
    let mut span = || {
        *next_span += 1;
        *next_span
    };
    while i < chars.len() {
        let c = chars[i];
        let top = &mut stack.last_mut().unwrap().2;
        if c.is_whitespace() {
            i += 1;
        } else if c.is_alphabetic() || c == '_' {
            let start = i;
            while i < chars.len() && (chars[i].is_alphanumeric() || chars[i] == '_') {
                i += 1;
            }
            top.push(Tree::Ident(chars[start..i].iter().collect(), span()));
        } else if c.is_ascii_digit() {
            let start = i;
            while i < chars.len() && (chars[i].is_alphanumeric() || chars[i] == '_') {
                i += 1;
            }
            top.push(Tree::Literal(chars[start..i].iter().collect(), LITERAL_INTEGER, span()));
        } else if c == '"' {
            let start = i + 1;
            i = start;
            while chars[i] != '"' {
                i += 1;
            }
            top.push(Tree::Literal(chars[start..i].iter().collect(), LITERAL_STR, span()));
            i += 1;
        } else if let Some(delim) = match c {
            '(' => Some(Delim::Paren),
            '{' => Some(Delim::Brace),
            '[' => Some(Delim::Bracket),
            _ => None,
        } {
            let open = span();
            stack.push((delim, open, Vec::new()));
            i += 1;
        } else if matches!(c, ')' | '}' | ']') {
            let (delim, open, children) = stack.pop().unwrap();
            let close = span();
            stack.last_mut().unwrap().2.push(Tree::Group(delim, open, close, children));
            i += 1;
        } else if c == '\'' {
            // A lifetime: the apostrophe is joined to the identifier and
            // shares its span, as the compiler hands them out.
            let s = span();
            top.push(Tree::Punct('\'', true, s));
            let start = i + 1;
            i = start;
            while i < chars.len() && (chars[i].is_alphanumeric() || chars[i] == '_') {
                i += 1;
            }
            top.push(Tree::Ident(chars[start..i].iter().collect(), s));
        } else {
            let joint = chars.get(i + 1).map_or(false, |n| "=<>!&|+-*/%^.,;:#$?~@".contains(*n));
            top.push(Tree::Punct(c, joint, span()));
            i += 1;
        }
    }
    assert_eq!(stack.len(), 1, "unbalanced test input: {source}");
    stack.pop().unwrap().2
}

/// The flat tree in the layout of server protocol `version`.
fn encode(trees: &[Tree], version: u32) -> String {
    let mut subtrees: Vec<[u32; 5]> = Vec::new();
    let mut queue: Vec<(Delim, u32, u32, &[Tree])> = vec![(Delim::None, CALL_SITE, CALL_SITE, trees)];
    let (mut literal, mut punct, mut ident, mut token_tree) = (Vec::new(), Vec::new(), Vec::new(), Vec::new());
    let mut text: Vec<String> = Vec::new();
    let mut intern = |s: &str| {
        text.push(s.to_string());
        text.len() as u32 - 1
    };
    // Breadth first, so that every subtree's children have higher indices.
    let mut next = 0;
    while next < queue.len() {
        let (delim, open, close, children) = queue[next];
        let start = token_tree.len() as u32;
        for child in children {
            let index_and_tag = match child {
                Tree::Group(d, o, c, inner) => {
                    queue.push((*d, *o, *c, inner));
                    ((queue.len() - 1) as u32) << 2
                }
                Tree::Literal(s, kind, span) => {
                    let at = (literal.len() / if version >= 5 { 4 } else { 2 }) as u32;
                    literal.extend([*span, intern(s)]);
                    if version >= 5 {
                        literal.extend([u32::from(*kind), u32::MAX]);
                    }
                    at << 2 | 1
                }
                Tree::Punct(c, joint, span) => {
                    let at = (punct.len() / 3) as u32;
                    punct.extend([*span, *c as u32, u32::from(*joint)]);
                    at << 2 | 2
                }
                Tree::Ident(s, span) => {
                    let at = (ident.len() / if version >= 5 { 3 } else { 2 }) as u32;
                    ident.extend([*span, intern(s)]);
                    if version >= 5 {
                        ident.push(0);
                    }
                    at << 2 | 3
                }
            };
            token_tree.push(index_and_tag);
        }
        subtrees.push([open, close, delim as u32, start, token_tree.len() as u32]);
        next += 1;
    }
    let subtree: Vec<u32> = subtrees
        .iter()
        .flat_map(|s| if version >= 2 { s.to_vec() } else { vec![s[0], s[2], s[3], s[4]] })
        .collect();
    let list = |v: &[u32]| format!("[{}]", v.iter().map(u32::to_string).collect::<Vec<_>>().join(","));
    format!(
        "{{\"subtree\":{},\"literal\":{},\"punct\":{},\"ident\":{},\"token_tree\":{},\"text\":[{}]}}",
        list(&subtree),
        list(&literal),
        list(&punct),
        list(&ident),
        list(&token_tree),
        text.iter().map(|s| json_string(s)).collect::<Vec<_>>().join(",")
    )
}

/// Reads a flat tree back into token trees (the root's children).
fn decode(flat: &Json, version: u32) -> Result<Vec<Tree>, String> {
    let field = |name: &str| numbers(flat.get(name)).ok_or(format!("bad `{name}`"));
    let (subtree, literal, punct, ident, token_tree) =
        (field("subtree")?, field("literal")?, field("punct")?, field("ident")?, field("token_tree")?);
    let text = strings(flat.get("text")).ok_or("bad `text`")?;
    let subtree_len = if version >= 2 { 5 } else { 4 };
    let literal_len = if version >= 5 { 4 } else { 2 };
    let ident_len = if version >= 5 { 3 } else { 2 };
    let string = |i: u32| text.get(i as usize).cloned().ok_or(format!("no text {i}"));
    fn chunk(v: &[u32], len: usize, i: u32) -> Result<&[u32], String> {
        v.get(i as usize * len..(i as usize + 1) * len).ok_or(format!("no entry {i}"))
    }
    fn build(
        index: u32,
        depth: usize,
        read_leaf: &dyn Fn(u32) -> Result<Tree, String>,
        subtree: &[u32],
        subtree_len: usize,
        token_tree: &[u32],
    ) -> Result<(Delim, u32, u32, Vec<Tree>), String> {
        if depth > 256 {
            return Err("subtrees nested too deep".to_string());
        }
        let s = chunk(subtree, subtree_len, index)?;
        let (open, close, kind, start, end) = if subtree_len == 5 {
            (s[0], s[1], s[2], s[3], s[4])
        } else {
            (s[0], s[0], s[1], s[2], s[3])
        };
        let delim = match kind {
            0 => Delim::None,
            1 => Delim::Paren,
            2 => Delim::Brace,
            3 => Delim::Bracket,
            other => return Err(format!("unknown delimiter {other}")),
        };
        let mut children = Vec::new();
        for &entry in token_tree.get(start as usize..end as usize).ok_or("bad subtree range")? {
            if entry & 3 == 0 {
                let (d, o, c, inner) = build(entry >> 2, depth + 1, read_leaf, subtree, subtree_len, token_tree)?;
                children.push(Tree::Group(d, o, c, inner));
            } else {
                children.push(read_leaf(entry)?);
            }
        }
        Ok((delim, open, close, children))
    }
    let read_leaf = |entry: u32| -> Result<Tree, String> {
        let at = entry >> 2;
        match entry & 3 {
            1 => {
                let l = chunk(&literal, literal_len, at)?;
                let kind = if literal_len == 4 { l[2] as u8 } else { LITERAL_INTEGER };
                Ok(Tree::Literal(string(l[1])?, kind, l[0]))
            }
            2 => {
                let p = chunk(&punct, 3, at)?;
                let c = char::from_u32(p[1]).ok_or("bad punct")?;
                Ok(Tree::Punct(c, p[2] == 1, p[0]))
            }
            _ => {
                let i = chunk(&ident, ident_len, at)?;
                let raw = ident_len == 3 && i[2] != 0;
                Ok(Tree::Ident(format!("{}{}", if raw { "r#" } else { "" }, string(i[1])?), i[0]))
            }
        }
    };
    Ok(build(0, 0, &read_leaf, &subtree, subtree_len, &token_tree)?.3)
}

/// One token of printed output with its span: groups become their
/// delimiters (none for invisible groups), a lifetime one token `'name`.
fn flatten(trees: &[Tree], out: &mut Vec<(String, u32)>) {
    let mut i = 0;
    while i < trees.len() {
        match &trees[i] {
            Tree::Punct('\'', true, span) => {
                if let Some(Tree::Ident(name, _)) = trees.get(i + 1) {
                    out.push((format!("'{name}"), *span));
                    i += 1;
                } else {
                    out.push(("'".to_string(), *span));
                }
            }
            Tree::Punct(c, _, span) => out.push((c.to_string(), *span)),
            Tree::Ident(name, span) => out.push((name.clone(), *span)),
            Tree::Literal(text, kind, span) => {
                let shown = if *kind == LITERAL_STR { format!("\"{text}\"") } else { text.clone() };
                out.push((shown, *span));
            }
            Tree::Group(delim, open, close, inner) => {
                let (l, r) = match delim {
                    Delim::Paren => ("(", ")"),
                    Delim::Brace => ("{", "}"),
                    Delim::Bracket => ("[", "]"),
                    Delim::None => ("", ""),
                };
                if !l.is_empty() {
                    out.push((l.to_string(), *open));
                }
                flatten(inner, out);
                if !r.is_empty() {
                    out.push((r.to_string(), *close));
                }
            }
        }
        i += 1;
    }
}

fn texts(tokens: &[(String, u32)]) -> Vec<&str> {
    tokens.iter().map(|(text, _)| text.as_str()).collect()
}

// ---------------------------------------------------------------------------
// The server process.

struct Server {
    child: Child,
    stdin: ChildStdin,
    lines: mpsc::Receiver<String>,
}

impl Server {
    fn start(path: &Path) -> Server {
        let mut child = Command::new(path)
            // The server refuses to run without this variable; any value does.
            .env("RUST_ANALYZER_INTERNALS_DO_NOT_USE", "this is unstable")
            .stdin(Stdio::piped())
            .stdout(Stdio::piped())
            .stderr(Stdio::inherit())
            .spawn()
            .unwrap_or_else(|e| panic!("cannot start {}: {e}", path.display()));
        let stdin = child.stdin.take().unwrap();
        let stdout = child.stdout.take().unwrap();
        let (send, lines) = mpsc::channel();
        std::thread::spawn(move || {
            for line in BufReader::new(stdout).lines() {
                let sent = line.map(|line| send.send(line).is_ok());
                if !matches!(sent, Ok(true)) {
                    break;
                }
            }
        });
        Server { child, stdin, lines }
    }

    fn request(&mut self, request: &str) -> Json {
        writeln!(self.stdin, "{request}").expect("the server closed its input");
        self.stdin.flush().unwrap();
        let line = self
            .lines
            .recv_timeout(Duration::from_secs(60))
            .unwrap_or_else(|e| panic!("no answer from the server ({e:?}) to {request}"));
        Json::parse(&line).unwrap_or_else(|e| panic!("bad JSON from the server ({e}): {line}"))
    }

    fn version(&mut self) -> u32 {
        let answer = self.request("{\"ApiVersionCheck\":{}}");
        match answer.get("ApiVersionCheck") {
            Json::Number(n) => *n as u32,
            _ => panic!("unexpected answer to the version check: {answer:?}"),
        }
    }

    /// Expands `#[tamblet(args)] item` and returns the output tokens, or the
    /// server's error message.
    fn expand(&mut self, library: &Path, version: u32, args: &str, item: &str) -> Result<Vec<Tree>, String> {
        let mut span = 0;
        let body = encode(&lex(item, &mut span), version);
        let attributes = encode(&lex(args, &mut span), version);
        let request = format!(
            "{{\"ExpandMacro\":{{\"lib\":{},\"env\":[],\"current_dir\":null,\"macro_body\":{body},\
             \"macro_name\":\"tamblet\",\"attributes\":{attributes},\
             \"has_global_spans\":{{\"serialize\":true,\"def_site\":{DEF_SITE},\
             \"call_site\":{CALL_SITE},\"mixed_site\":{MIXED_SITE}}}}}}}",
            json_string(&library.to_string_lossy())
        );
        let answer = self.request(&request);
        let result = answer.get("ExpandMacro");
        if *result == Json::Null {
            panic!("unexpected answer to an expansion: {answer:?}");
        }
        let flat = result.get("Ok");
        if *flat != Json::Null {
            return Ok(decode(flat, version).unwrap_or_else(|e| panic!("{e}: {answer:?}")));
        }
        Err(format!("{:?}", result.get("Err")))
    }
}

impl Drop for Server {
    fn drop(&mut self) {
        let _ = self.child.kill();
        let _ = self.child.wait();
    }
}

/// The server and the library, or `None` (with the reason printed) when this
/// toolchain ships no server.
fn setup() -> Option<(Server, PathBuf)> {
    let server = server_path().expect("cannot find the toolchain's sysroot");
    if !server.exists() {
        println!("skipped: this toolchain has no proc-macro server ({} is absent)", server.display());
        return None;
    }
    let library = library_path().expect("the macro library was not built");
    Some((Server::start(&server), library))
}

#[test]
fn lists_tamblet_as_its_only_attribute_macro() {
    let (mut server, library) = match setup() {
        Some(found) => found,
        None => return,
    };
    let request = format!("{{\"ListMacros\":{{\"dylib_path\":{}}}}}", json_string(&library.to_string_lossy()));
    let answer = server.request(&request);
    let expected = Json::Array(vec![Json::Array(vec![
        Json::String("tamblet".to_string()),
        Json::String("Attr".to_string()),
    ])]);
    assert_eq!(answer.get("ListMacros").get("Ok"), &expected, "{answer:?}");
}

const TRAIT_METHOD: &str = "#[must_use] \
    #[allow(elided_named_lifetimes, clippy::type_complexity, clippy::type_repetition_in_bounds)] \
    fn get<'life0, 'life1, 'tamblet>(&'life0 self, key: &'life1 str) \
    -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = u8> + ::core::marker::Send + 'tamblet>> \
    where 'life0: 'tamblet, 'life1: 'tamblet, Self: 'tamblet;";

const WITH_BODY_LINTS: &str = "#[allow(elided_named_lifetimes, clippy::async_yields_async, \
    clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, \
    clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, \
    clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]";

#[test]
fn expands_trait_and_impl_methods_through_the_server() {
    let (mut server, library) = match setup() {
        Some(found) => found,
        None => return,
    };
    let version = server.version();
    assert!(version >= 1, "the server reports protocol version {version}");

    let impl_method = format!(
        "{WITH_BODY_LINTS} fn get<'life0, 'life1, 'tamblet>(&'life0 self, key: &'life1 str) \
         -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = u8> + ::core::marker::Send + 'tamblet>> \
         where 'life0: 'tamblet, 'life1: 'tamblet, Self: 'tamblet \
         {{ Box::pin(async move {{ \
             if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<u8> \
             {{ #[allow(unreachable_code)] return __ret; }} \
             let __self = self; let __ret: u8 = {{ __self.v }}; #[allow(unreachable_code)] __ret }}) }}"
    );
    let cases: Vec<(&str, &str, String)> = vec![
        (
            "",
            "pub trait Store { async fn get(&self, key: &str) -> u8; }",
            format!("pub trait Store {{ {TRAIT_METHOD} }}"),
        ),
        (
            "?Send",
            "trait Store { async fn get(&self, key: &str) -> u8; }",
            format!("trait Store {{ {} }}", TRAIT_METHOD.replace("+ ::core::marker::Send ", "")),
        ),
        (
            "",
            "impl Store for Mem { async fn get(&self, key: &str) -> u8 { self.v } }",
            format!("impl Store for Mem {{ {impl_method} }}"),
        ),
    ];
    check_expansions(&mut server, &library, version, &cases);
}

/// Expands each `(arguments, item, expected output)` and compares the output
/// token by token (spacing aside) with the expected text.
fn check_expansions(server: &mut Server, library: &Path, version: u32, cases: &[(&str, &str, String)]) {
    for (args, item, expected) in cases {
        let output = server
            .expand(library, version, args, item)
            .unwrap_or_else(|e| panic!("#[tamblet({args})] {item}: the server failed: {e}"));
        let mut got = Vec::new();
        flatten(&output, &mut got);
        let mut want = Vec::new();
        flatten(&lex(expected, &mut 0), &mut want);
        assert_eq!(texts(&got).join(" "), texts(&want).join(" "), "#[tamblet({args})] {item}");
    }
}

#[test]
fn reports_errors_through_the_server() {
    let (mut server, library) = match setup() {
        Some(found) => found,
        None => return,
    };
    let version = server.version();
    let cases: Vec<(&str, &str, String)> = vec![
        (
            "Send",
            "trait Store {}",
            "::core::compile_error! { \"expected #[tamblet] or #[tamblet(?Send)]\" }".to_string(),
        ),
        (
            "",
            "struct S;",
            "::core::compile_error! { \"expected one of: `unsafe`, `pub`, `trait`, `impl`\" }".to_string(),
        ),
    ];
    check_expansions(&mut server, &library, version, &cases);

    // An error stands at the token it is about: `::core::compile_error!`
    // and its message carry the span of `struct`, the first token; an
    // argument error stands at the call site.
    for (args, item, span) in [("Send", "trait Store {}", CALL_SITE), ("", "struct S;", 1)] {
        let mut error = Vec::new();
        flatten(&server.expand(&library, version, args, item).unwrap(), &mut error);
        assert_eq!(texts(&error)[..7], [":", ":", "core", ":", ":", "compile_error", "!"]);
        assert!(error[..7].iter().chain(&error[8..9]).all(|(_, s)| *s == span), "{item}: {error:?}");
    }
}

#[test]
fn expansion_keeps_the_spans_of_the_input() {
    let (mut server, library) = match setup() {
        Some(found) => found,
        None => return,
    };
    let version = server.version();
    let item = "trait Store { async fn get(&self) -> u8; }";
    let mut input = Vec::new();
    flatten(&lex(item, &mut 0), &mut input);
    let span_of = |text: &str| input.iter().find(|(t, _)| t == text).map(|(_, s)| *s).unwrap();

    let mut output = Vec::new();
    flatten(&server.expand(&library, version, "", item).unwrap(), &mut output);
    let position = |text: &str| output.iter().position(|(t, _)| t == text).unwrap_or_else(|| panic!("no `{text}`"));
    let fn_at = position("fn");
    // `fn` stands where `async` stood; the name and the receiver keep theirs.
    assert_eq!(output[fn_at].1, span_of("async"));
    assert_eq!(output[fn_at + 1], ("get".to_string(), span_of("get")));
    assert_eq!(output[position("self")].1, span_of("self"));
    assert_eq!(output[position("u8")].1, span_of("u8"));
    // The elided lifetime is named at the `&` it fills; `'tamblet` and the
    // generated return type belong to the attribute's call site.
    assert_eq!(output[position("'life0")].1, span_of("&"));
    assert_eq!(output[position("'tamblet")].1, CALL_SITE);
    assert_eq!(output[position("Pin")].1, CALL_SITE);
}
