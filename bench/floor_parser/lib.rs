//! Clean-build floor for bench/run.py: a small attribute macro of the usual
//! shape (parse the whole item, walk it mutably, print it back), so that a
//! build compiles and links the parsing library as such a macro uses it.

use proc_macro::TokenStream;
use quote::ToTokens;
use syn::visit_mut::VisitMut;

struct Boxed;

impl VisitMut for Boxed {
    fn visit_trait_item_method_mut(&mut self, m: &mut syn::TraitItemMethod) {
        m.sig.asyncness = None;
        syn::visit_mut::visit_trait_item_method_mut(self, m);
    }
}

#[proc_macro_attribute]
pub fn floor(_args: TokenStream, item: TokenStream) -> TokenStream {
    let mut item = syn::parse_macro_input!(item as syn::Item);
    Boxed.visit_item_mut(&mut item);
    item.into_token_stream().into()
}
