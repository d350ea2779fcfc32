//! An attribute macro that returns its item unchanged.

use proc_macro::TokenStream;

/// Returns `item` untouched.
#[proc_macro_attribute]
pub fn identity(_: TokenStream, item: TokenStream) -> TokenStream {
    item
}
