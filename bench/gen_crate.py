#!/usr/bin/env python3
"""Writes a user crate for the expansion benchmarks: traits full of `async fn`
members of varied shapes, each trait with one impl, every trait and impl under
`#[tamblet]` (unless --no-macro).

usage: gen_crate.py --members N [--use PATH | --no-macro] [--items-only] OUT
       gen_crate.py --pairs P --per-trait K [...] OUT

--members  about how many `async fn` members (trait and impl members together)
--pairs, --per-trait  exactly P traits (each with its impl) in which every
           member shape appears K times: one invocation grows with K
--use      the path imported as `tamblet` (default `tamblet::tamblet`); the
           benchmark's floor macros are imported the same way, so every
           variant expands the very same text
--no-macro no attribute at all (the reference without any macro)
--items-only  only the annotated items, one per line group, for the core
           benchmark (no `use`, no crate attributes)

The output is a pure function of the arguments: every run measures the same
text.
"""
import argparse
import sys

# Members per trait: (name, trait declaration or default, impl definition or
# None when the trait's default body is used). `{i}` is the member's number.
# Shapes: receivers of every kind, none, references, generics, patterns,
# impl Trait, where clauses, bodies with a few statements and a macro call.
ASYNC_SHAPES = [
    ("get",
     "async fn get_{i}(&self, key: &str) -> Option<u32>;",
     "async fn get_{i}(&self, key: &str) -> Option<u32> {{\n"
     "        let k = key.len() as u32;\n"
     "        let v = self.base.wrapping_add(k + {i});\n"
     "        debug_assert!(v >= k || self.base > 0);\n"
     "        if v % 2 == 0 {{ Some(v) }} else {{ None }}\n"
     "    }}"),
    ("put",
     "async fn put_{i}(&mut self, key: String, value: u32);",
     "async fn put_{i}(&mut self, key: String, value: u32) {{\n"
     "        self.items.push(value ^ {i});\n"
     "        self.name.push_str(&key);\n"
     "    }}"),
    ("gen",
     "async fn gen_{i}<T: Clone + Send + 'static>(&self, x: T, n: usize) -> Vec<T>;",
     "async fn gen_{i}<T: Clone + Send + 'static>(&self, x: T, n: usize) -> Vec<T> {{\n"
     "        let mut v = Vec::with_capacity(n + self.items.len());\n"
     "        for _ in 0..n {{\n"
     "            v.push(x.clone());\n"
     "        }}\n"
     "        v\n"
     "    }}"),
    ("sum",
     "async fn sum_{i}(x: u64, y: u64) -> u64;",
     "async fn sum_{i}(x: u64, y: u64) -> u64 {{\n"
     "        let s = x.saturating_add(y).saturating_add({i});\n"
     "        assert!(s >= x, \"overflow in sum_{i}\");\n"
     "        s\n"
     "    }}"),
    ("pair",
     "async fn pair_{i}(&self, ab: (u32, u32), flag: u8) -> u32;",
     "async fn pair_{i}(&self, (a, b): (u32, u32), _: u8) -> u32 {{\n"
     "        let t = a.wrapping_mul(b);\n"
     "        t.wrapping_add(self.base).wrapping_add({i})\n"
     "    }}"),
    ("label",
     "async fn label_{i}(&self) -> String;",
     "async fn label_{i}(&self) -> String {{\n"
     "        let n = self.items.len();\n"
     "        format!(\"{{}}-{{}}-{i}\", self.name, n)\n"
     "    }}"),
    ("slice",
     "async fn slice_{i}<'a>(&'a self, xs: &'a [u32]) -> &'a [u32];",
     "async fn slice_{i}<'a>(&'a self, xs: &'a [u32]) -> &'a [u32] {{\n"
     "        let cut = xs.len().min(self.items.len() + {i});\n"
     "        &xs[..cut]\n"
     "    }}"),
    ("show",
     "async fn show_{i}(&self, v: impl std::fmt::Display + Send) -> String;",
     "async fn show_{i}(&self, v: impl std::fmt::Display + Send) -> String {{\n"
     "        let mut s = String::new();\n"
     "        s.push_str(&v.to_string());\n"
     "        s.push_str(&self.name);\n"
     "        s\n"
     "    }}"),
    ("take",
     "async fn take_{i}(self: Box<Self>, n: u32) -> u32 where Self: Sized;",
     "async fn take_{i}(self: Box<Self>, mut n: u32) -> u32 where Self: Sized {{\n"
     "        n += self.base;\n"
     "        n = n.rotate_left({i} % 31);\n"
     "        n\n"
     "    }}"),
    ("dflt",
     # A default body: kept by the impl, so there is no impl member.
     "async fn dflt_{i}(&self, n: usize) -> usize {{\n"
     "        let v = vec![n; 3];\n"
     "        v.iter().sum::<usize>() + {i}\n"
     "    }}",
     None),
]

# Ordinary members, left alone by the rewriting (their bodies are never read).
PLAIN_TRAIT = [
    "fn base_{i}(&self) -> u32;",
    "const C_{i}: u32;",
]
PLAIN_IMPL = [
    "fn base_{i}(&self) -> u32 {{\n"
    "        let b = self.base;\n"
    "        match b {{\n"
    "            0 => {i},\n"
    "            x => x.wrapping_mul(3).wrapping_add({i}),\n"
    "        }}\n"
    "    }}",
    "const C_{i}: u32 = {i};",
]

SHAPES_PER_TRAIT = 2  # by default each shape appears this often in one trait


def members_per_pair(per_trait):
    """`async fn` members of one trait and its impl together."""
    trait = len(ASYNC_SHAPES) * per_trait
    impl = sum(1 for s in ASYNC_SHAPES if s[2] is not None) * per_trait
    return trait + impl


def trait_and_impl(t, attr, per_trait):
    trait_lines, impl_lines = [], []
    i = t * 100000
    for rep in range(per_trait):
        for _name, decl, defn in ASYNC_SHAPES:
            trait_lines.append("    " + decl.format(i=i))
            if defn is not None:
                impl_lines.append("    " + defn.format(i=i))
            i += 1
        trait_lines.append("    " + PLAIN_TRAIT[rep % len(PLAIN_TRAIT)].format(i=i))
        impl_lines.append("    " + PLAIN_IMPL[rep % len(PLAIN_IMPL)].format(i=i))
        i += 1
    head = f"{attr}\n" if attr else ""
    trait = f"{head}pub trait Service{t}: Send + Sync {{\n" + "\n".join(trait_lines) + "\n}\n"
    impl = (f"{head}impl Service{t} for Backend {{\n" + "\n".join(impl_lines) + "\n}\n")
    return trait, impl


def generate(pairs, per_trait, use_path, no_macro, items_only):
    attr = None if no_macro else "#[tamblet]"
    out = []
    if not items_only:
        out.append(f"// Generated by bench/gen_crate.py: {pairs} traits and impls, "
                   f"{pairs * members_per_pair(per_trait)} async fn members.\n")
        out.append("#![allow(async_fn_in_trait, dead_code, unused_variables, unused_mut)]\n")
        if not no_macro:
            out.append(f"use {use_path} as tamblet;\n")
        out.append("\npub struct Backend {\n    base: u32,\n    items: Vec<u32>,\n"
                   "    name: String,\n}\n\n")
    for t in range(pairs):
        trait, impl = trait_and_impl(t, attr, per_trait)
        out.append(trait)
        out.append("\n")
        out.append(impl)
        out.append("\n")
    return "".join(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--members", type=int)
    ap.add_argument("--pairs", type=int)
    ap.add_argument("--per-trait", type=int, default=SHAPES_PER_TRAIT)
    ap.add_argument("--use", dest="use_path", default="tamblet::tamblet")
    ap.add_argument("--no-macro", action="store_true")
    ap.add_argument("--items-only", action="store_true")
    ap.add_argument("out")
    a = ap.parse_args()
    if (a.members is None) == (a.pairs is None):
        ap.error("give exactly one of --members and --pairs")
    pairs = a.pairs
    if pairs is None:
        pairs = max(1, round(a.members / members_per_pair(a.per_trait)))
    text = generate(pairs, a.per_trait, a.use_path, a.no_macro, a.items_only)
    if a.out == "-":
        sys.stdout.write(text)
    else:
        with open(a.out, "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
