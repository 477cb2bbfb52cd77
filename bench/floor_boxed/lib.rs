//! The boxed-shape floor of bench/user_cost.py: an attribute macro built on
//! the usual parsing library that turns every `async fn` of a trait or an
//! impl into a plain `fn` returning a pinned, boxed future. For the members
//! bench/gen_crate.py writes, its output is tamblet's, item for item
//! (bench/user_cost.py checks that before it measures), so a build with it
//! pays for the same output made the usual way.
//!
//! It is written lean, as a macro author minding build times would: only
//! the parts of the library it uses are compiled (no default features, no
//! visitors), the signatures are parsed and the bodies are not (they stay
//! token streams, `self` renamed token by token), members other than
//! `async fn`s pass through as tokens. It is only as general as the
//! generated members need.

use proc_macro::TokenStream;
use proc_macro2::{Delimiter, Group, Ident, Span, TokenStream as Tokens, TokenTree};
use quote::{format_ident, quote, ToTokens};
use syn::parse::discouraged::Speculative;
use syn::parse::{ParseStream, Parser};
use syn::punctuated::Punctuated;
use syn::{
    parse_quote, Attribute, FnArg, GenericArgument, GenericParam, Lifetime, Pat, PathArguments,
    ReturnType, Signature, Token, TraitItem, Type, TypeParamBound, Visibility, WhereClause,
    WherePredicate,
};

#[proc_macro_attribute]
pub fn boxed(args: TokenStream, item: TokenStream) -> TokenStream {
    let send = args.is_empty(); // `?Send`: futures without the Send bound
    match Container::parse(item.into()) {
        Ok(container) => container.rewritten(send).into(),
        Err(e) => e.to_compile_error().into(),
    }
}

/// A trait or an impl: the tokens before its braces, and its members.
struct Container {
    is_trait: bool,
    head: Tokens,
    brace_span: Span,
    members: Vec<Member>,
}

enum Member {
    Method { attrs: Vec<Attribute>, vis: Visibility, sig: Signature, body: Option<Group> },
    Other(Tokens),
}

impl Container {
    fn parse(item: Tokens) -> syn::Result<Self> {
        let mut head: Vec<TokenTree> = item.into_iter().collect();
        let body = match head.pop() {
            Some(TokenTree::Group(g)) if g.delimiter() == Delimiter::Brace => g,
            _ => return Err(syn::Error::new(Span::call_site(), "expected a trait or an impl")),
        };
        let is_trait = head
            .iter()
            .find_map(|tree| match tree {
                TokenTree::Ident(i) if i == "trait" || i == "impl" => Some(i == "trait"),
                _ => None,
            })
            .ok_or_else(|| syn::Error::new(Span::call_site(), "expected a trait or an impl"))?;
        let members = Parser::parse2(parse_members, body.stream())?;
        Ok(Container { is_trait, head: head.into_iter().collect(), brace_span: body.span(), members })
    }
}

fn parse_members(input: ParseStream) -> syn::Result<Vec<Member>> {
    let mut members = Vec::new();
    while !input.is_empty() {
        let ahead = input.fork();
        let attrs = ahead.call(Attribute::parse_outer)?;
        let vis: Visibility = ahead.parse()?;
        if let Ok(sig) = ahead.parse::<Signature>() {
            let body = if ahead.peek(Token![;]) {
                ahead.parse::<Token![;]>()?;
                None
            } else {
                Some(ahead.parse::<Group>()?)
            };
            input.advance_to(&ahead);
            members.push(Member::Method { attrs, vis, sig, body });
        } else {
            // Consts, types, macro calls: parsed only to find their end.
            members.push(Member::Other(input.parse::<TraitItem>()?.into_token_stream()));
        }
    }
    Ok(members)
}

impl Container {
    fn rewritten(self, send: bool) -> Tokens {
        let mut members = Tokens::new();
        for member in self.members {
            match member {
                Member::Method { mut attrs, vis, mut sig, body } if sig.asyncness.is_some() => {
                    let has_body = body.is_some();
                    let shape = rewrite_signature(&mut sig, send, has_body);
                    let mut own = Vec::new();
                    if self.is_trait {
                        own.push(parse_quote!(#[must_use]));
                    }
                    own.push(lint_allowances(has_body));
                    own.append(&mut attrs);
                    let body = match body {
                        Some(group) => boxed_body(group, &shape),
                        None => quote!(;),
                    };
                    members.extend(quote!(#(#own)* #vis #sig #body));
                }
                Member::Method { attrs, vis, sig, body } => {
                    let body = body.map_or_else(|| quote!(;), |b| b.into_token_stream());
                    members.extend(quote!(#(#attrs)* #vis #sig #body));
                }
                Member::Other(tokens) => members.extend(tokens),
            }
        }
        let mut braces = Group::new(Delimiter::Brace, members);
        braces.set_span(self.brace_span);
        let mut out = self.head;
        out.extend([TokenTree::Group(braces)]);
        out
    }
}

/// What the body's rewriting needs to know of the signature.
struct Shape {
    output: Type,
    unit: bool,
    /// `Some(mutable)` when the method takes `self`.
    receiver: Option<bool>,
    /// The arguments moved into the future, one `let` each.
    bindings: Vec<Tokens>,
}

fn future_lifetime() -> Lifetime {
    Lifetime::new("'tamblet", Span::call_site())
}

fn lint_allowances(has_body: bool) -> Attribute {
    if has_body {
        parse_quote!(#[allow(
            elided_named_lifetimes,
            clippy::async_yields_async,
            clippy::diverging_sub_expression,
            clippy::let_unit_value,
            clippy::needless_arbitrary_self_type,
            clippy::no_effect_underscore_binding,
            clippy::shadow_same,
            clippy::type_complexity,
            clippy::type_repetition_in_bounds,
            clippy::used_underscore_binding
        )])
    } else {
        parse_quote!(#[allow(
            elided_named_lifetimes,
            clippy::type_complexity,
            clippy::type_repetition_in_bounds
        )])
    }
}

/// The lifetimes named for elided ones, in order.
struct Fresh(Vec<Lifetime>);

impl Fresh {
    fn next(&mut self) -> Lifetime {
        let lifetime = Lifetime::new(&format!("'life{}", self.0.len()), Span::call_site());
        self.0.push(lifetime.clone());
        lifetime
    }

    fn name(&mut self, lifetime: &mut Option<Lifetime>) {
        match lifetime {
            Some(l) if l.ident != "_" => {}
            _ => *lifetime = Some(self.next()),
        }
    }
}

/// Names the elided lifetimes of an argument type and ties `impl Trait` to
/// the future. Elision inside fn pointers and `Fn(..)` bounds is their own.
fn name_lifetimes(ty: &mut Type, fresh: &mut Fresh) {
    match ty {
        Type::Reference(r) => {
            fresh.name(&mut r.lifetime);
            name_lifetimes(&mut r.elem, fresh);
        }
        Type::Slice(s) => name_lifetimes(&mut s.elem, fresh),
        Type::Array(a) => name_lifetimes(&mut a.elem, fresh),
        Type::Ptr(p) => name_lifetimes(&mut p.elem, fresh),
        Type::Paren(p) => name_lifetimes(&mut p.elem, fresh),
        Type::Group(g) => name_lifetimes(&mut g.elem, fresh),
        Type::Tuple(t) => t.elems.iter_mut().for_each(|e| name_lifetimes(e, fresh)),
        Type::Path(p) => {
            if let Some(q) = &mut p.qself {
                name_lifetimes(&mut q.ty, fresh);
            }
            name_in_path(&mut p.path, fresh);
        }
        Type::ImplTrait(t) => {
            name_in_bounds(&mut t.bounds, fresh);
            t.bounds.insert(0, TypeParamBound::Lifetime(future_lifetime()));
        }
        Type::TraitObject(t) => name_in_bounds(&mut t.bounds, fresh),
        _ => {}
    }
}

fn name_in_bounds(bounds: &mut Punctuated<TypeParamBound, Token![+]>, fresh: &mut Fresh) {
    for bound in bounds {
        match bound {
            TypeParamBound::Trait(t) => name_in_path(&mut t.path, fresh),
            TypeParamBound::Lifetime(l) if l.ident == "_" => *l = fresh.next(),
            TypeParamBound::Lifetime(_) => {}
        }
    }
}

fn name_in_path(path: &mut syn::Path, fresh: &mut Fresh) {
    for segment in &mut path.segments {
        if let PathArguments::AngleBracketed(args) = &mut segment.arguments {
            for arg in &mut args.args {
                match arg {
                    GenericArgument::Type(t) => name_lifetimes(t, fresh),
                    GenericArgument::Lifetime(l) if l.ident == "_" => *l = fresh.next(),
                    _ => {}
                }
            }
        }
    }
}

fn rewrite_signature(sig: &mut Signature, send: bool, has_body: bool) -> Shape {
    sig.asyncness = None;
    let mut fresh = Fresh(Vec::new());
    let mut receiver = None;
    let mut bindings = Vec::new();
    for (index, arg) in sig.inputs.iter_mut().enumerate() {
        match arg {
            FnArg::Receiver(r) => {
                if let Some((_, lifetime)) = &mut r.reference {
                    fresh.name(lifetime);
                }
                receiver = Some(r.mutability.is_some());
            }
            FnArg::Typed(typed) => {
                name_lifetimes(&mut typed.ty, &mut fresh);
                if let Pat::Ident(p) = &*typed.pat {
                    if p.ident == "self" {
                        receiver = Some(p.mutability.is_some());
                        continue;
                    }
                }
                if !has_body {
                    continue;
                }
                let reference = matches!(*typed.ty, Type::Reference(_));
                match &mut *typed.pat {
                    // A reference moves into the future by copy: no statement.
                    Pat::Ident(_) if reference => {}
                    Pat::Ident(p) if p.by_ref.is_none() && p.subpat.is_none() => {
                        let mutability = p.mutability.take();
                        let name = &p.ident;
                        bindings.push(quote!(let #mutability #name = #name;));
                    }
                    Pat::Wild(_) => {
                        let name = format_ident!("__arg{}", index);
                        bindings.push(quote!(let #name = #name;));
                        *typed.pat = parse_quote!(#name);
                    }
                    pattern => {
                        let name = format_ident!("__arg{}", index);
                        bindings.push(quote!(let #name = #name; let #pattern = #name;));
                        *typed.pat = parse_quote!(#name);
                    }
                }
            }
        }
    }

    // <explicit lifetimes, named elided ones, 'tamblet, types and consts>,
    // every type and lifetime bound to outlive the future.
    let tamblet = future_lifetime();
    let mut lifetimes = Vec::new();
    let mut others = Vec::new();
    let mut predicates: Vec<WherePredicate> = Vec::new();
    for param in std::mem::take(&mut sig.generics.params) {
        match param {
            GenericParam::Lifetime(l) => lifetimes.push(l.lifetime.clone()),
            GenericParam::Type(mut t) => {
                let mut bounds: Punctuated<TypeParamBound, Token![+]> = Punctuated::new();
                bounds.push(TypeParamBound::Lifetime(tamblet.clone()));
                bounds.extend(std::mem::take(&mut t.bounds));
                t.colon_token = None;
                let ident = &t.ident;
                predicates.push(parse_quote!(#ident: #bounds));
                others.push(GenericParam::Type(t));
            }
            GenericParam::Const(c) => others.push(GenericParam::Const(c)),
        }
    }
    lifetimes.append(&mut fresh.0);
    for l in &lifetimes {
        predicates.push(parse_quote!(#l: #tamblet));
    }
    if let Some(existing) = sig.generics.where_clause.take() {
        predicates.extend(existing.predicates);
    }
    if receiver.is_some() {
        predicates.push(parse_quote!(Self: #tamblet));
    }
    for l in lifetimes {
        sig.generics.params.push(parse_quote!(#l));
    }
    sig.generics.params.push(parse_quote!(#tamblet));
    sig.generics.params.extend(others);
    if sig.generics.lt_token.is_none() {
        sig.generics.lt_token = Some(Default::default());
        sig.generics.gt_token = Some(Default::default());
    }
    if !predicates.is_empty() {
        sig.generics.where_clause = Some(WhereClause {
            where_token: Default::default(),
            predicates: predicates.into_iter().collect(),
        });
    }

    let (output, unit) = match std::mem::replace(&mut sig.output, ReturnType::Default) {
        ReturnType::Default => (parse_quote!(()), true),
        ReturnType::Type(_, t) => (*t, false),
    };
    let send_bound = send.then(|| quote!(+ ::core::marker::Send));
    sig.output = parse_quote!(
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = #output> #send_bound + #tamblet>>
    );
    Shape { output, unit, receiver, bindings }
}

/// `self` becomes `__self` in the body, macro arguments included.
fn renamed_in_tokens(tokens: Tokens) -> Tokens {
    tokens
        .into_iter()
        .map(|tree| match tree {
            TokenTree::Ident(i) if i == "self" => TokenTree::Ident(Ident::new("__self", i.span())),
            TokenTree::Group(g) => {
                let mut renamed = Group::new(g.delimiter(), renamed_in_tokens(g.stream()));
                renamed.set_span(g.span());
                TokenTree::Group(renamed)
            }
            other => other,
        })
        .collect()
}

/// `{ Box::pin(async move { <arguments moved in>; <the body> }) }`.
fn boxed_body(body: Group, shape: &Shape) -> Tokens {
    let stmts = renamed_in_tokens(body.stream());
    let output = &shape.output;
    let receiver = shape.receiver.map(|mutable| {
        let mutability = mutable.then(|| quote!(mut));
        quote!(let #mutability __self = self;)
    });
    let bindings = &shape.bindings;
    let inner = if shape.unit {
        quote! {
            #receiver
            #(#bindings)*
            let _: () = { #stmts };
        }
    } else {
        quote! {
            if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<#output> {
                #[allow(unreachable_code)]
                return __ret;
            }
            #receiver
            #(#bindings)*
            let __ret: #output = { #stmts };
            #[allow(unreachable_code)]
            __ret
        }
    };
    let mut braces = Group::new(Delimiter::Brace, quote!(Box::pin(async move { #inner })));
    braces.set_span(body.span());
    braces.into_token_stream()
}
