//! Hands rustc's token streams to the C++ engine and its answer back.
//!
//! Each call crosses the FFI boundary once in each direction. Input tokens
//! are flattened into a byte buffer; every token gets a handle into a table
//! that keeps the token itself (a group whole), so that what the engine
//! passes through comes back exactly as it arrived. The engine answers with
//! the generated code as source text between such tokens.
//!
//! Proc macros are usually built without optimisation, and every call into
//! rustc has a fixed cost, so this side does as little as it can: one
//! `from_str` per text run, one `extend` or `collect` per run of tokens, one
//! per group rebuilt around them, never a call per token.

mod decode;
mod encode;
mod tail;

use proc_macro::{Group, Ident, Literal, Punct, Span, TokenStream};

/// The macro being expanded; the values are the engine's.
#[derive(Clone, Copy)]
pub(crate) enum Macro {
    UleDerive = 0,
    VarUleDerive = 1,
    MakeUle = 2,
    MakeVarUle = 3,
}

#[repr(C)]
struct QvBuffer {
    data: *mut u8,
    len: usize,
}

const QV_TOKENS: i32 = 0;
const QV_STOP: i32 = 1;

extern "C" {
    fn qv_expand(
        macro_id: u32,
        attr: *const u8,
        attr_len: usize,
        item: *const u8,
        item_len: usize,
        out: *mut QvBuffer,
    ) -> i32;
    fn qv_free(buffer: QvBuffer);
}

/// What a position handle stands for: handle 0 is the call site, and the end
/// of a group takes a handle of its own, so a group's handles are consecutive.
/// Leaves are kept by kind rather than as a `TokenTree`, so that a copy or a span
/// skips the tree's own dispatch, a call unoptimised.
enum Entry {
    CallSite,
    Ident(Ident),
    Punct(Punct),
    Literal(Literal),
    /// A group and the number of handles it takes, its end included.
    Group(Group, usize),
    End,
}

impl Entry {
    // Looked up per positioned token; unoptimised builds inline only what is marked so.
    #[inline(always)]
    fn span(&self) -> Span {
        match self {
            Entry::Ident(ident) => ident.span(),
            Entry::Punct(punct) => punct.span(),
            Entry::Literal(literal) => literal.span(),
            Entry::Group(group, _) => group.span(),
            Entry::CallSite | Entry::End => Span::call_site(),
        }
    }
}

pub(crate) fn expand(which: Macro, attr: TokenStream, item: TokenStream) -> TokenStream {
    // Sized for a typical item, so that the table does not grow, call after call, through
    // the same few reallocations.
    let mut table = Vec::with_capacity(128);
    table.push(Entry::CallSite);
    // Both streams share one buffer: a derive has no attribute tokens, and most items fit.
    let mut wire = encode::Wire::with_capacity(1024);
    encode::encode(attr, &mut table, &mut wire);
    let attr_len = wire.bytes().len();
    encode::encode(item, &mut table, &mut wire);
    let (attr_bytes, item_bytes) = wire.bytes().split_at(attr_len);
    let mut out = QvBuffer {
        data: std::ptr::null_mut(),
        len: 0,
    };
    // SAFETY: both buffers outlive the call; the engine catches everything
    // on its side and writes an owned buffer into `out`.
    let status = unsafe {
        qv_expand(
            which as u32,
            attr_bytes.as_ptr(),
            attr_bytes.len(),
            item_bytes.as_ptr(),
            item_bytes.len(),
            &mut out,
        )
    };
    let bytes: &[u8] = if out.data.is_null() {
        &[]
    } else {
        // SAFETY: the engine allocated `len` initialised bytes at `data`; they
        // stay valid until qv_free below.
        unsafe { std::slice::from_raw_parts(out.data, out.len) }
    };
    let result = match status {
        QV_TOKENS => Ok(decode::decode(bytes, &table)),
        QV_STOP => Err(String::from_utf8_lossy(bytes).into_owned()),
        _ => Err(format!(
            "internal error: the macro engine rejected its input: {}",
            String::from_utf8_lossy(bytes)
        )),
    };
    // SAFETY: the buffer came from the engine and is released once; `bytes` is not used after.
    unsafe { qv_free(out) };
    result.unwrap_or_else(|message| panic!("{message}"))
}
