//! Floors for the expansion benchmark (bench/run.py).
//!
//! `identity` returns the item unchanged: what any attribute macro costs at
//! the least. `copy` takes every token out (text, spacing, span), drops the
//! originals and builds every token and group anew from the copy: what a
//! macro costs that rebuilds all it was given.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

#[proc_macro_attribute]
pub fn identity(_args: TokenStream, item: TokenStream) -> TokenStream {
    item
}

enum Flat {
    Ident(String, Span),
    Punct(char, Spacing, Span),
    Literal(String, Span),
    Open(Delimiter, Span),
    Close,
}

#[proc_macro_attribute]
pub fn copy(_args: TokenStream, item: TokenStream) -> TokenStream {
    let mut flat = Vec::new();
    let mut stack = vec![item.into_iter()];
    while let Some(top) = stack.last_mut() {
        let Some(tree) = top.next() else {
            stack.pop();
            flat.push(Flat::Close);
            continue;
        };
        match tree {
            TokenTree::Group(g) => {
                flat.push(Flat::Open(g.delimiter(), g.span()));
                stack.push(g.stream().into_iter());
            }
            TokenTree::Ident(i) => flat.push(Flat::Ident(i.to_string(), i.span())),
            TokenTree::Punct(p) => flat.push(Flat::Punct(p.as_char(), p.spacing(), p.span())),
            TokenTree::Literal(l) => flat.push(Flat::Literal(l.to_string(), l.span())),
        }
    }
    flat.pop(); // the Close of the whole stream

    let mut open: Vec<(Delimiter, Span, Vec<TokenTree>)> = Vec::new();
    let mut current = Vec::new();
    for token in flat {
        let tree = match token {
            Flat::Ident(text, span) => TokenTree::Ident(match text.strip_prefix("r#") {
                Some(name) => Ident::new_raw(name, span),
                None => Ident::new(&text, span),
            }),
            Flat::Punct(c, spacing, span) => {
                let mut p = Punct::new(c, spacing);
                p.set_span(span);
                TokenTree::Punct(p)
            }
            Flat::Literal(text, span) => {
                let mut l: Literal = text.parse().expect("literal");
                l.set_span(span);
                TokenTree::Literal(l)
            }
            Flat::Open(d, span) => {
                open.push((d, span, std::mem::take(&mut current)));
                continue;
            }
            Flat::Close => {
                let (d, span, parent) = open.pop().expect("balanced");
                let contents = std::mem::replace(&mut current, parent);
                let mut g = Group::new(d, contents.into_iter().collect());
                g.set_span(span);
                TokenTree::Group(g)
            }
        };
        current.push(tree);
    }
    current.into_iter().collect()
}
