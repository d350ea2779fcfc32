//! A derive macro that reads nothing and returns nothing.

use proc_macro::TokenStream;

/// Returns an empty stream.
#[proc_macro_derive(Nothing)]
pub fn nothing(_: TokenStream) -> TokenStream {
    TokenStream::new()
}
