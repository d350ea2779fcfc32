//! A minimal syn derive: parses the item and emits an empty inherent impl.

use proc_macro::TokenStream;
use quote::quote;
use syn::{parse_macro_input, DeriveInput};

/// Emits `impl Name {}` for the derived item.
#[proc_macro_derive(Empty)]
pub fn empty_derive(input: TokenStream) -> TokenStream {
    let input = parse_macro_input!(input as DeriveInput);
    let name = &input.ident;
    let (impl_generics, ty_generics, where_clause) = input.generics.split_for_impl();
    let out: proc_macro2::TokenStream = quote! {
        impl #impl_generics #name #ty_generics #where_clause {}
    };
    out.into()
}
