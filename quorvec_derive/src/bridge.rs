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
//! `from_str` per text run, one `collect` per run of tokens, one per group
//! rebuilt around them, never a call per token.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
use std::io::Write;
use std::str::FromStr;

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
enum Entry {
    CallSite,
    Leaf(TokenTree),
    /// A group and the number of handles it takes, its end included.
    Group(Group, usize),
    End,
}

impl Entry {
    fn span(&self) -> Span {
        match self {
            Entry::Leaf(tree) => tree.span(),
            Entry::Group(group, _) => group.span(),
            Entry::CallSite | Entry::End => Span::call_site(),
        }
    }
}

pub(crate) fn expand(which: Macro, attr: TokenStream, item: TokenStream) -> TokenStream {
    let mut table = vec![Entry::CallSite];
    let attr_bytes = encode(attr, &mut table);
    let item_bytes = encode(item, &mut table);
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
        QV_TOKENS => Ok(decode(bytes, &table)),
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

/// Appends a record header of a kind byte, one more byte and a u32, little-endian.
fn push_header(out: &mut Vec<u8>, kind: u8, byte: u8, v: u32) {
    let v = v.to_le_bytes();
    out.extend_from_slice(&[kind, byte, v[0], v[1], v[2], v[3]]);
}

/// Appends a u32 length and the text of a token, formatted in place; returns where the text starts.
fn push_text(out: &mut Vec<u8>, token: &dyn std::fmt::Display) -> usize {
    let at = out.len() + 4;
    out.extend_from_slice(&[0; 4]);
    write!(out, "{token}").expect("formatting into a Vec");
    set_text_len(out, at);
    at
}

/// Writes the length of the text from `at` to the end into the four bytes before it.
fn set_text_len(out: &mut [u8], at: usize) {
    let n = ((out.len() - at) as u32).to_le_bytes();
    out[at - 4..at].copy_from_slice(&n);
}

fn delimiter_code(d: Delimiter) -> u8 {
    match d {
        Delimiter::Parenthesis => 0,
        Delimiter::Brace => 1,
        Delimiter::Bracket => 2,
        Delimiter::None => 3,
    }
}

fn delimiter_of(code: u8) -> Delimiter {
    match code {
        0 => Delimiter::Parenthesis,
        1 => Delimiter::Brace,
        2 => Delimiter::Bracket,
        _ => Delimiter::None,
    }
}

/// Flattens a stream without recursion, so deep nesting cannot overflow the stack.
fn encode(stream: TokenStream, table: &mut Vec<Entry>) -> Vec<u8> {
    let mut out = Vec::with_capacity(4096);
    // The trees still to read at each level, with the handle of the group they are in.
    let mut stack = vec![(stream.into_iter(), 0)];
    while let Some((trees, group)) = stack.last_mut() {
        let Some(tree) = trees.next() else {
            let group = *group;
            stack.pop();
            if !stack.is_empty() {
                out.push(4);
                table.push(Entry::End);
                let handles = table.len() - group;
                if let Entry::Group(_, n) = &mut table[group] {
                    *n = handles;
                }
            }
            continue;
        };
        let pos = table.len() as u32;
        match tree {
            TokenTree::Ident(ident) => {
                let header = out.len();
                push_header(&mut out, 0, 0, pos);
                let at = push_text(&mut out, &ident);
                if out[at..].starts_with(b"r#") {
                    // Raw: the flag carries the prefix.
                    out[header + 1] = 1;
                    out.drain(at..at + 2);
                    set_text_len(&mut out, at);
                }
                table.push(Entry::Leaf(TokenTree::Ident(ident)));
            }
            TokenTree::Punct(punct) => {
                let p = pos.to_le_bytes();
                let joint = u8::from(punct.spacing() == Spacing::Joint);
                out.extend_from_slice(&[1, punct.as_char() as u8, joint, p[0], p[1], p[2], p[3]]);
                table.push(Entry::Leaf(TokenTree::Punct(punct)));
            }
            TokenTree::Literal(literal) => {
                let p = pos.to_le_bytes();
                out.extend_from_slice(&[2, p[0], p[1], p[2], p[3]]);
                push_text(&mut out, &literal);
                table.push(Entry::Leaf(TokenTree::Literal(literal)));
            }
            TokenTree::Group(group) => {
                push_header(&mut out, 3, delimiter_code(group.delimiter()), pos);
                let inner = group.stream().into_iter();
                table.push(Entry::Group(group, 1));
                stack.push((inner, pos as usize));
            }
        }
    }
    out
}

/// A level of the stream being rebuilt: streams made so far and the trees since.
struct Level {
    delimiter: Delimiter,
    span: Span,
    parts: Vec<TokenStream>,
    trees: Vec<TokenTree>,
}

impl Level {
    fn new(delimiter: Delimiter, span: Span) -> Level {
        Level {
            delimiter,
            span,
            parts: Vec::new(),
            trees: Vec::new(),
        }
    }

    /// Adds a stream after the trees so far, which become a stream of their own first.
    fn push_stream(&mut self, stream: TokenStream) {
        if !self.trees.is_empty() {
            let trees = std::mem::take(&mut self.trees);
            self.parts.push(stream_of(trees));
        }
        self.parts.push(stream);
    }

    fn finish(mut self) -> TokenStream {
        if self.parts.is_empty() {
            return stream_of(self.trees);
        }
        if !self.trees.is_empty() {
            let trees = std::mem::take(&mut self.trees);
            self.parts.push(stream_of(trees));
        }
        if self.parts.len() == 1 {
            return self.parts.pop().expect("one part");
        }
        self.parts.into_iter().collect()
    }
}

/// The trees as one stream. A single tree, the usual case, goes through a call that is built
/// optimised with the standard library rather than a collect instantiated here without optimisation.
fn stream_of(mut trees: Vec<TokenTree>) -> TokenStream {
    if trees.len() == 1 {
        return TokenStream::from(trees.pop().expect("one tree"));
    }
    trees.into_iter().collect()
}

/// Splits the engine's answer into its instruction words and the text they point into.
fn words_and_text(bytes: &[u8]) -> (&[u32], &str) {
    assert!(
        bytes.len() >= 4 && (bytes.as_ptr() as usize).is_multiple_of(4),
        "internal error: malformed engine output"
    );
    // SAFETY: the buffer holds at least one aligned u32 (checked above).
    let count = unsafe { *(bytes.as_ptr() as *const u32) } as usize;
    let text_start = 4 * (count + 1);
    assert!(
        bytes.len() >= text_start,
        "internal error: truncated engine output"
    );
    // SAFETY: `count` aligned u32 words follow the first, within the buffer (checked above).
    let words = unsafe { std::slice::from_raw_parts((bytes.as_ptr() as *const u32).add(1), count) };
    let text = std::str::from_utf8(&bytes[text_start..]).expect("engine output is UTF-8");
    (words, text)
}

fn decode(bytes: &[u8], table: &[Entry]) -> TokenStream {
    let (words, text) = words_and_text(bytes);
    let mut stack = vec![Level::new(Delimiter::None, Span::call_site())];
    let span_of = |pos: u32| {
        table
            .get(pos as usize)
            .map_or_else(Span::call_site, Entry::span)
    };
    let text_at = |offset: u32, len: u32| &text[offset as usize..(offset + len) as usize];
    let mut i = 0;
    while i < words.len() {
        let kind = words[i];
        let level = stack.last_mut().expect("open group");
        match kind & 0xff {
            0 => {
                let tokens = TokenStream::from_str(text_at(words[i + 1], words[i + 2]))
                    .unwrap_or_else(|e| panic!("internal error: generated code does not lex: {e}"));
                level.push_stream(tokens);
                i += 3;
            }
            1 => {
                let first = words[i + 1] as usize;
                let end = first + words[i + 2] as usize;
                let mut at = first;
                while at < end {
                    match &table[at] {
                        Entry::Leaf(tree) => {
                            level.trees.push(tree.clone());
                            at += 1;
                        }
                        Entry::Group(group, handles) => {
                            level.trees.push(TokenTree::Group(group.clone()));
                            at += handles;
                        }
                        Entry::CallSite | Entry::End => {
                            panic!(
                                "internal error: engine spliced a handle that is not an input tree"
                            )
                        }
                    }
                }
                i += 3;
            }
            2 => {
                let span = span_of(words[i + 1]);
                let name = text_at(words[i + 2], words[i + 3]);
                level.trees.push(TokenTree::Ident(if kind & 0x100 != 0 {
                    Ident::new_raw(name, span)
                } else {
                    Ident::new(name, span)
                }));
                i += 4;
            }
            3 => {
                let spacing = if kind & 0x10000 != 0 {
                    Spacing::Joint
                } else {
                    Spacing::Alone
                };
                let mut punct = Punct::new(((kind >> 8) & 0xff) as u8 as char, spacing);
                punct.set_span(span_of(words[i + 1]));
                level.trees.push(TokenTree::Punct(punct));
                i += 2;
            }
            4 => {
                let mut literal = Literal::from_str(text_at(words[i + 2], words[i + 3]))
                    .unwrap_or_else(|e| {
                        panic!("internal error: generated literal does not lex: {e:?}")
                    });
                literal.set_span(span_of(words[i + 1]));
                level.trees.push(TokenTree::Literal(literal));
                i += 4;
            }
            5 => {
                let delimiter = delimiter_of((kind >> 8) as u8);
                let span = span_of(words[i + 1]);
                stack.push(Level::new(delimiter, span));
                i += 2;
            }
            6 => {
                let done = stack.pop().expect("balanced groups");
                let (delimiter, span) = (done.delimiter, done.span);
                let mut group = Group::new(delimiter, done.finish());
                group.set_span(span);
                stack
                    .last_mut()
                    .expect("balanced groups")
                    .trees
                    .push(TokenTree::Group(group));
                i += 1;
            }
            other => panic!("internal error: unknown engine output record {other}"),
        }
    }
    stack.pop().expect("top level").finish()
}
