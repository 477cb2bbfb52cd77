//! The boxed-shape floor of bench/user_cost.py: an attribute macro of the
//! usual kind (parse the item with the parsing library, rewrite the tree,
//! print it) that turns every `async fn` of a trait or an impl into a plain
//! `fn` returning a pinned, boxed future. For the members bench/gen_crate.py
//! writes, its output is tamblet's, item for item (bench/user_cost.py checks
//! that before it measures), so a build with it pays for the same output made
//! the usual way. It is only as general as those members need.

use proc_macro::TokenStream;
use proc_macro2::{Group, Ident, Span, TokenStream as Tokens, TokenTree};
use quote::{format_ident, quote, ToTokens};
use syn::punctuated::Punctuated;
use syn::visit_mut::{self, VisitMut};
use syn::{
    parse_quote, Attribute, Block, Expr, ExprPath, FnArg, GenericParam, ImplItem, Item, Lifetime,
    Macro, Pat, ParenthesizedGenericArguments, ReturnType, Signature, Stmt, Token, TraitItem,
    Type, TypeBareFn, TypeImplTrait, TypeParamBound, TypeReference, WhereClause, WherePredicate,
};

#[proc_macro_attribute]
pub fn boxed(args: TokenStream, item: TokenStream) -> TokenStream {
    let send = args.is_empty(); // `?Send`: futures without the Send bound
    let mut item = syn::parse_macro_input!(item as Item);
    match &mut item {
        Item::Trait(t) => {
            for member in &mut t.items {
                if let TraitItem::Method(m) = member {
                    if m.sig.asyncness.is_some() {
                        let has_body = m.default.is_some();
                        let shape = rewrite_signature(&mut m.sig, send, has_body);
                        let mut attrs = vec![parse_quote!(#[must_use]), lint_allowances(has_body)];
                        attrs.append(&mut m.attrs);
                        m.attrs = attrs;
                        if let Some(block) = &mut m.default {
                            boxed_body(block, &shape);
                        }
                    }
                }
            }
        }
        Item::Impl(i) => {
            for member in &mut i.items {
                if let ImplItem::Method(m) = member {
                    if m.sig.asyncness.is_some() {
                        let shape = rewrite_signature(&mut m.sig, send, true);
                        m.attrs.insert(0, lint_allowances(true));
                        boxed_body(&mut m.block, &shape);
                    }
                }
            }
        }
        other => {
            return syn::Error::new_spanned(other, "expected a trait or an impl")
                .to_compile_error()
                .into()
        }
    }
    item.into_token_stream().into()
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

/// Names the elided lifetimes of the argument types and ties `impl Trait`
/// arguments to the future.
struct ArgumentTypes {
    fresh: Vec<Lifetime>,
}

impl ArgumentTypes {
    fn fresh(&mut self) -> Lifetime {
        let lifetime = Lifetime::new(&format!("'life{}", self.fresh.len()), Span::call_site());
        self.fresh.push(lifetime.clone());
        lifetime
    }
}

impl VisitMut for ArgumentTypes {
    fn visit_type_reference_mut(&mut self, r: &mut TypeReference) {
        if r.lifetime.is_none() {
            r.lifetime = Some(self.fresh());
        }
        visit_mut::visit_type_reference_mut(self, r);
    }

    fn visit_lifetime_mut(&mut self, l: &mut Lifetime) {
        if l.ident == "_" {
            *l = self.fresh();
        }
    }

    fn visit_type_impl_trait_mut(&mut self, t: &mut TypeImplTrait) {
        visit_mut::visit_type_impl_trait_mut(self, t);
        t.bounds.insert(0, TypeParamBound::Lifetime(future_lifetime()));
    }

    // Elision inside fn pointers and `Fn(..)` bounds is their own.
    fn visit_type_bare_fn_mut(&mut self, _: &mut TypeBareFn) {}
    fn visit_parenthesized_generic_arguments_mut(&mut self, _: &mut ParenthesizedGenericArguments) {}
}

fn rewrite_signature(sig: &mut Signature, send: bool, has_body: bool) -> Shape {
    sig.asyncness = None;
    let mut types = ArgumentTypes { fresh: Vec::new() };
    let mut receiver = None;
    let mut bindings = Vec::new();
    for (index, arg) in sig.inputs.iter_mut().enumerate() {
        match arg {
            FnArg::Receiver(r) => {
                if let Some((_, lifetime @ None)) = &mut r.reference {
                    *lifetime = Some(types.fresh());
                }
                receiver = Some(r.mutability.is_some());
            }
            FnArg::Typed(typed) => {
                types.visit_type_mut(&mut typed.ty);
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
                        bindings.push(quote!(let #pattern = { let #name = #name; #name };));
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
            GenericParam::Lifetime(l) => lifetimes.push(GenericParam::Lifetime(l)),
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
    for l in types.fresh.drain(..) {
        lifetimes.push(parse_quote!(#l));
    }
    for param in &lifetimes {
        if let GenericParam::Lifetime(l) = param {
            let name = &l.lifetime;
            predicates.push(parse_quote!(#name: #tamblet));
        }
    }
    if let Some(existing) = sig.generics.where_clause.take() {
        predicates.extend(existing.predicates);
    }
    if receiver.is_some() {
        predicates.push(parse_quote!(Self: #tamblet));
    }
    sig.generics.params.extend(lifetimes);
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

    let (output, unit) = match &sig.output {
        ReturnType::Default => (parse_quote!(()), true),
        ReturnType::Type(_, t) => ((**t).clone(), false),
    };
    let send_bound = send.then(|| quote!(+ ::core::marker::Send));
    sig.output = parse_quote!(
        -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = #output> #send_bound + #tamblet>>
    );
    Shape { output, unit, receiver, bindings }
}

/// `self` becomes `__self` in the body, macro arguments included; nested
/// items have a `self` of their own.
struct SelfRenamer;

impl VisitMut for SelfRenamer {
    fn visit_expr_path_mut(&mut self, e: &mut ExprPath) {
        if e.qself.is_none() && e.path.is_ident("self") {
            let span = e.path.segments[0].ident.span();
            e.path.segments[0].ident = Ident::new("__self", span);
        }
        visit_mut::visit_expr_path_mut(self, e);
    }

    fn visit_macro_mut(&mut self, m: &mut Macro) {
        m.tokens = renamed_in_tokens(std::mem::take(&mut m.tokens));
    }

    fn visit_item_mut(&mut self, _: &mut Item) {}
}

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

/// `{ Box::pin(async move { <arguments moved in>; <the body> }) }`, the new
/// statements as tokens: printed once, never parsed again by the macro.
fn boxed_body(block: &mut Block, shape: &Shape) {
    SelfRenamer.visit_block_mut(block);
    let stmts = &block.stmts;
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
            let _: () = { #(#stmts)* };
        }
    } else {
        quote! {
            if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<#output> {
                #[allow(unreachable_code)]
                return __ret;
            }
            #receiver
            #(#bindings)*
            let __ret: #output = { #(#stmts)* };
            #[allow(unreachable_code)]
            __ret
        }
    };
    let future = Expr::Verbatim(quote!(Box::pin(async move { #inner })));
    block.stmts = vec![Stmt::Expr(future)];
}
