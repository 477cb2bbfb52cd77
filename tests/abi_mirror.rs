// The host's copy of the C ABI (`mod abi` in host/lib.rs) against the header
// it copies (include/tamblet_abi.h): every constant with its value, every
// struct with its fields in order and their types, every function with its
// parameters and result. The layouts themselves are asserted on both sides at
// compile time; this test catches a copy that went out of step with the
// header, which those assertions cannot see (a renumbered kind, a new field
// whose offset both sides assert alike, a changed signature).

use std::collections::BTreeMap;
use std::fs;
use std::path::Path;

/// Header constants the host has no use for, each with why.
const UNUSED_BY_THE_HOST: &[(&str, &str)] = &[(
    "TB_LITERAL_SOURCE",
    "the host parses every literal that is not TB_LITERAL_STRING_VALUE as source text",
)];

fn read(path: &str) -> String {
    let full = Path::new(env!("CARGO_MANIFEST_DIR")).join(path);
    fs::read_to_string(&full).unwrap_or_else(|e| panic!("{}: {e}", full.display()))
}

/// The text without its C comments.
fn without_c_comments(text: &str) -> String {
    let mut out = String::new();
    let mut rest = text;
    while let Some(start) = rest.find("/*") {
        out.push_str(&rest[..start]);
        match rest[start..].find("*/") {
            Some(end) => rest = &rest[start + end + 2..],
            None => panic!("unterminated comment in the header"),
        }
    }
    out.push_str(rest);
    out
}

/// The text without its Rust line comments.
fn without_line_comments(text: &str) -> String {
    text.lines().map(|l| l.split("//").next().unwrap_or("")).collect::<Vec<_>>().join("\n")
}

fn parse_number(text: &str) -> u64 {
    let t = text.trim().trim_end_matches('u').replace('_', "");
    let parsed = match t.strip_prefix("0x") {
        Some(hex) => u64::from_str_radix(hex, 16),
        None => t.parse(),
    };
    parsed.unwrap_or_else(|_| panic!("not a number: {text}"))
}

/// The balanced `{ … }` after `from` in `text`, without its braces.
fn braced(text: &str, from: usize) -> &str {
    let open = from + text[from..].find('{').expect("no opening brace");
    let mut depth = 0;
    for (k, c) in text[open..].char_indices() {
        match c {
            '{' => depth += 1,
            '}' => {
                depth -= 1;
                if depth == 0 {
                    return &text[open + 1..open + k];
                }
            }
            _ => {}
        }
    }
    panic!("unbalanced braces")
}

/// A C type in the Rust spelling the host must use for it.
fn rust_type(c: &str) -> String {
    let c = c.trim();
    if let Some(pointee) = c.strip_suffix('*') {
        let pointee = pointee.trim();
        let (constant, base) = match pointee.strip_prefix("const ") {
            Some(base) => (true, base.trim()),
            None => (false, pointee),
        };
        return format!("*{} {}", if constant { "const" } else { "mut" }, rust_type(base));
    }
    match c {
        "uint8_t" => "u8".to_string(),
        "uint32_t" => "u32".to_string(),
        "uint64_t" => "u64".to_string(),
        "int32_t" => "i32".to_string(),
        "size_t" => "usize".to_string(),
        "char" => "u8".to_string(),
        "void" => "c_void".to_string(),
        _ => match c.strip_prefix("tb_") {
            // tb_record -> Record
            Some(name) => {
                let mut s = name[..1].to_uppercase();
                s.push_str(&name[1..]);
                s
            }
            None => panic!("no Rust spelling for the C type `{c}`"),
        },
    }
}

/// "type name" of a C declaration, split at the name.
fn c_declaration(decl: &str) -> (String, String) {
    let decl = decl.trim();
    let at = decl.rfind(|c: char| !(c.is_ascii_alphanumeric() || c == '_')).map_or(0, |k| k + 1);
    (decl[..at].trim().to_string(), decl[at..].to_string())
}

struct Abi {
    constants: BTreeMap<String, u64>,
    structs: BTreeMap<String, Vec<(String, String)>>,
    functions: BTreeMap<String, (Vec<String>, String)>,
}

fn header_abi(header: &str) -> Abi {
    let text = without_c_comments(header);
    let mut constants = BTreeMap::new();
    let mut at = 0;
    while let Some(k) = text[at..].find("enum {") {
        let body = braced(&text, at + k);
        for entry in body.split(',') {
            if let Some((name, value)) = entry.split_once('=') {
                constants.insert(name.trim().to_string(), parse_number(value));
            }
        }
        at += k + body.len();
    }
    for line in text.lines() {
        let words: Vec<&str> = line.split_whitespace().collect();
        if let ["#define", name, value] = words[..] {
            if name.starts_with("TB_") && value.starts_with("0x") {
                constants.insert(name.to_string(), parse_number(value));
            }
        }
    }
    let mut structs = BTreeMap::new();
    let mut at = 0;
    while let Some(k) = text[at..].find("typedef struct ") {
        let start = at + k + "typedef struct ".len();
        let name = text[start..].split_whitespace().next().unwrap().to_string();
        at = start;
        if text[start..].split_whitespace().nth(1) != Some("{") {
            // An opaque type: no fields on either side.
            structs.insert(rust_type(&name), Vec::new());
            continue;
        }
        let body = braced(&text, start);
        let fields = body
            .split(';')
            .filter(|f| !f.trim().is_empty())
            .map(|f| {
                let (ty, field) = c_declaration(f);
                (if field == "match" { "match_".to_string() } else { field }, rust_type(&ty))
            })
            .collect();
        structs.insert(rust_type(&name), fields);
    }
    let mut functions = BTreeMap::new();
    for decl in text.split(';') {
        let Some(open) = decl.find("tamblet_") else { continue };
        let Some(paren) = decl[open..].find('(') else { continue };
        let name = decl[open..open + paren].to_string();
        let result = decl[..open].lines().last().unwrap_or("").trim();
        let params = decl[open + paren + 1..].split(')').next().unwrap();
        let params: Vec<String> = if params.trim() == "void" {
            Vec::new()
        } else {
            params.split(',').map(|p| rust_type(&c_declaration(p).0)).collect()
        };
        let result = if result == "void" { String::new() } else { rust_type(result) };
        functions.insert(name, (params, result));
    }
    Abi { constants, structs, functions }
}

fn host_abi(lib: &str) -> Abi {
    let lib = without_line_comments(lib);
    let start = lib.find("mod abi {").expect("no `mod abi` in host/lib.rs");
    let text = braced(&lib, start).to_string();
    let mut constants = BTreeMap::new();
    for line in text.lines() {
        let Some(rest) = line.trim().strip_prefix("pub const ") else { continue };
        let (name, value) = rest.split_once(':').unwrap();
        let value = value.split_once('=').unwrap().1.trim_end_matches(';');
        constants.insert(format!("TB_{}", name.trim()), parse_number(value));
    }
    let mut structs = BTreeMap::new();
    let mut at = 0;
    while let Some(k) = text[at..].find("pub struct ") {
        let start = at + k + "pub struct ".len();
        let name = text[start..].split_whitespace().next().unwrap().to_string();
        let body = braced(&text, start);
        at = start + body.len();
        let fields: Vec<(String, String)> = body
            .split(',')
            .filter(|f| !f.trim().is_empty())
            .map(|f| {
                let (field, ty) = f.trim().trim_start_matches("pub ").split_once(':').unwrap();
                (field.trim().to_string(), ty.trim().to_string())
            })
            .collect();
        // The opaque builder is a zero-sized private field on this side.
        structs.insert(name, if fields.iter().any(|(f, _)| f.starts_with('_')) { Vec::new() } else { fields });
    }
    let mut functions = BTreeMap::new();
    for decl in text.split(';') {
        let Some(k) = decl.find("pub fn tamblet_") else { continue };
        let decl = &decl[k + "pub fn ".len()..];
        let (name, rest) = decl.split_once('(').unwrap();
        let (params, result) = rest.split_once(')').unwrap();
        let params = params
            .split(',')
            .filter(|p| !p.trim().is_empty())
            .map(|p| p.split_once(':').unwrap().1.trim().to_string())
            .collect();
        let result = result.trim().trim_start_matches("->").trim().to_string();
        functions.insert(name.trim().to_string(), (params, result));
    }
    Abi { constants, structs, functions }
}

/// Every way in which the host's copy differs from the header.
fn differences(c: &Abi, rust: &Abi) -> Vec<String> {
    let mut found = Vec::new();
    for (name, value) in &rust.constants {
        if c.constants.get(name) != Some(value) {
            found.push(format!("{name} = {value} in host/lib.rs, {:?} in the header", c.constants.get(name)));
        }
    }
    for name in c.constants.keys() {
        let unused = UNUSED_BY_THE_HOST.iter().any(|(n, _)| n == name);
        if !rust.constants.contains_key(name) && !unused {
            found.push(format!("{name} of the header has no copy in host/lib.rs"));
        }
    }
    for name in c.structs.keys().chain(rust.structs.keys()) {
        if c.structs.get(name) != rust.structs.get(name) {
            found.push(format!("struct {name}: {:?} in the header, {:?} in host/lib.rs", c.structs.get(name), rust.structs.get(name)));
        }
    }
    for name in c.functions.keys().chain(rust.functions.keys()) {
        if c.functions.get(name) != rust.functions.get(name) {
            found.push(format!("fn {name}: {:?} in the header, {:?} in host/lib.rs", c.functions.get(name), rust.functions.get(name)));
        }
    }
    found
}

fn header() -> Abi {
    header_abi(&read("include/tamblet_abi.h"))
}

fn host() -> Abi {
    host_abi(&read("host/lib.rs"))
}

#[test]
fn the_host_copies_the_header_exactly() {
    let (c, rust) = (header(), host());
    // What the readers found, so that an empty comparison cannot pass.
    assert!(c.constants.len() >= 20 && rust.constants.len() >= 20, "{:?} {:?}", c.constants, rust.constants);
    assert_eq!(c.structs.len(), 5, "{:?}", c.structs.keys());
    assert_eq!(c.structs["Record"].len(), 9, "{:?}", c.structs["Record"]);
    assert!(c.functions.len() >= 12, "{:?}", c.functions.keys());
    let found = differences(&c, &rust);
    assert!(found.is_empty(), "host/lib.rs differs from include/tamblet_abi.h:\n{}", found.join("\n"));
}

#[test]
fn a_copy_out_of_step_is_found() {
    let header_text = read("include/tamblet_abi.h");
    let rust = host();
    // Each edit of the header makes the host's copy wrong in one way.
    let edits = [
        ("TB_RUN_REPEAT = 9", "TB_RUN_REPEAT = 10"),
        ("#define TB_SPAN_MIXED_SITE 0xFFFFFFFEu", "#define TB_SPAN_MIXED_SITE 0xFFFFFFFDu"),
        ("  uint32_t span;\n  uint32_t aux;", "  uint32_t aux;\n  uint32_t span;"),
        ("  uint32_t span_count; ", "  uint64_t span_count; "),
        ("uint8_t spacing) TB_NOEXCEPT", "uint32_t spacing) TB_NOEXCEPT"),
        ("enum { TB_ALONE = 0, TB_JOINT = 1 };", "enum { TB_ALONE = 0, TB_JOINT = 1, TB_SPACED = 2 };"),
    ];
    for (from, to) in edits {
        assert!(header_text.contains(from), "the header no longer holds `{from}`: update this test");
        let changed = header_abi(&header_text.replace(from, to));
        assert!(!differences(&changed, &rust).is_empty(), "`{from}` changed to `{to}` went unnoticed");
    }
    let (c, host_text) = (header(), read("host/lib.rs"));
    let edits = [
        ("pub const NONE: u8 = 3;", "pub const NONE: u8 = 4;"),
        ("pub fn tamblet_builder_close(b: *mut Builder);", "pub fn tamblet_builder_close(b: *const Builder);"),
        ("        pub location: u32,\n", ""),
    ];
    for (from, to) in edits {
        assert!(host_text.contains(from), "host/lib.rs no longer holds `{from}`: update this test");
        let changed = host_abi(&host_text.replace(from, to));
        assert!(!differences(&c, &changed).is_empty(), "`{from}` changed to `{to}` went unnoticed");
    }
}
