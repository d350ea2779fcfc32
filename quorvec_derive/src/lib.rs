//! Proc macros for generating `ULE`, `VarULE` impls and types for the `quorvec` crate

#![deny(missing_docs)]

mod bridge;

use bridge::Macro;
use proc_macro::TokenStream;

/// Full docs for this proc macro can be found in the documentation of the `quorvec` crate.
#[proc_macro_derive(ULE)]
pub fn ule_derive(input: TokenStream) -> TokenStream {
    bridge::expand(Macro::UleDerive, TokenStream::new(), input)
}

/// Full docs for this proc macro can be found in the documentation of the `quorvec` crate.
#[proc_macro_derive(VarULE)]
pub fn varule_derive(input: TokenStream) -> TokenStream {
    bridge::expand(Macro::VarUleDerive, TokenStream::new(), input)
}

/// Full docs for this proc macro can be found in the documentation of the `quorvec` crate.
#[proc_macro_attribute]
pub fn make_ule(attr: TokenStream, item: TokenStream) -> TokenStream {
    bridge::expand(Macro::MakeUle, attr, item)
}

/// Full docs for this proc macro can be found in the documentation of the `quorvec` crate.
#[proc_macro_attribute]
pub fn make_varule(attr: TokenStream, item: TokenStream) -> TokenStream {
    bridge::expand(Macro::MakeVarUle, attr, item)
}
