//! Hands rustc's token streams to the C++ engine and its answer back.
//!
//! Each call crosses the FFI boundary once in each direction. Input tokens
//! are flattened into a byte buffer; every token gets a handle into a table
//! that keeps its span (and, for identifiers and literals, the token itself,
//! so they come back exactly as they arrived). The engine answers with runs
//! of call-site code as source text, which rustc lexes in one call, and
//! single tokens wherever a span from the input must be kept.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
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

/// What a position handle stands for: index 0 is the call site.
enum Entry {
    Span(Span),
    Ident(Ident),
    Literal(Literal),
}

impl Entry {
    fn span(&self) -> Span {
        match self {
            Entry::Span(s) => *s,
            Entry::Ident(i) => i.span(),
            Entry::Literal(l) => l.span(),
        }
    }
}

pub(crate) fn expand(which: Macro, attr: TokenStream, item: TokenStream) -> TokenStream {
    let mut table = vec![Entry::Span(Span::call_site())];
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
    let bytes: Vec<u8> = if out.data.is_null() {
        Vec::new()
    } else {
        // SAFETY: the engine allocated `len` initialised bytes at `data`.
        unsafe { std::slice::from_raw_parts(out.data, out.len) }.to_vec()
    };
    // SAFETY: the buffer came from the engine and is released once.
    unsafe { qv_free(out) };
    match status {
        QV_TOKENS => decode(&bytes, &table),
        QV_STOP => panic!("{}", String::from_utf8_lossy(&bytes)),
        _ => panic!(
            "internal error: the macro engine rejected its input: {}",
            String::from_utf8_lossy(&bytes)
        ),
    }
}

fn push_u32(out: &mut Vec<u8>, v: u32) {
    out.extend_from_slice(&v.to_le_bytes());
}

fn push_bytes(out: &mut Vec<u8>, s: &str) {
    push_u32(out, s.len() as u32);
    out.extend_from_slice(s.as_bytes());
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
    let mut out = Vec::new();
    let mut stack = vec![stream.into_iter()];
    while let Some(iter) = stack.last_mut() {
        let Some(tree) = iter.next() else {
            stack.pop();
            if !stack.is_empty() {
                out.push(4);
            }
            continue;
        };
        let pos = table.len() as u32;
        match tree {
            TokenTree::Ident(ident) => {
                let text = ident.to_string();
                let (raw, name) = match text.strip_prefix("r#") {
                    Some(name) => (1, name.to_string()),
                    None => (0, text),
                };
                out.push(0);
                out.push(raw);
                push_u32(&mut out, pos);
                push_bytes(&mut out, &name);
                table.push(Entry::Ident(ident));
            }
            TokenTree::Punct(punct) => {
                out.push(1);
                out.push(punct.as_char() as u8);
                out.push(u8::from(punct.spacing() == Spacing::Joint));
                push_u32(&mut out, pos);
                table.push(Entry::Span(punct.span()));
            }
            TokenTree::Literal(literal) => {
                out.push(2);
                push_u32(&mut out, pos);
                push_bytes(&mut out, &literal.to_string());
                table.push(Entry::Literal(literal));
            }
            TokenTree::Group(group) => {
                out.push(3);
                out.push(delimiter_code(group.delimiter()));
                push_u32(&mut out, pos);
                table.push(Entry::Span(group.span()));
                stack.push(group.stream().into_iter());
            }
        }
    }
    out
}

struct Reader<'a> {
    bytes: &'a [u8],
}

impl<'a> Reader<'a> {
    fn u8(&mut self) -> u8 {
        let (first, rest) = self.bytes.split_first().expect("truncated engine output");
        self.bytes = rest;
        *first
    }

    fn u32(&mut self) -> u32 {
        let (head, rest) = self.bytes.split_at(4);
        self.bytes = rest;
        u32::from_le_bytes(head.try_into().expect("four bytes"))
    }

    fn str(&mut self) -> &'a str {
        let len = self.u32() as usize;
        let (head, rest) = self.bytes.split_at(len);
        self.bytes = rest;
        std::str::from_utf8(head).expect("engine output is UTF-8")
    }
}

/// A group being rebuilt: its delimiter, span and the tokens so far.
struct Open {
    delimiter: Delimiter,
    span: Span,
    tokens: TokenStream,
}

fn decode(bytes: &[u8], table: &[Entry]) -> TokenStream {
    let mut reader = Reader { bytes };
    let mut stack = vec![Open {
        delimiter: Delimiter::None,
        span: Span::call_site(),
        tokens: TokenStream::new(),
    }];
    let span_of = |pos: u32| {
        table
            .get(pos as usize)
            .map_or_else(Span::call_site, Entry::span)
    };
    while !reader.bytes.is_empty() {
        let tree = match reader.u8() {
            0 => {
                let text = reader.str();
                let tokens = TokenStream::from_str(text)
                    .unwrap_or_else(|e| panic!("internal error: generated code does not lex: {e}"));
                stack.last_mut().expect("open group").tokens.extend(tokens);
                continue;
            }
            1 => match &table[reader.u32() as usize] {
                Entry::Ident(ident) => TokenTree::Ident(ident.clone()),
                Entry::Literal(literal) => TokenTree::Literal(literal.clone()),
                Entry::Span(_) => panic!("internal error: engine spliced a non-leaf input token"),
            },
            2 => {
                let raw = reader.u8() != 0;
                let span = span_of(reader.u32());
                let name = reader.str();
                TokenTree::Ident(if raw {
                    Ident::new_raw(name, span)
                } else {
                    Ident::new(name, span)
                })
            }
            3 => {
                let ch = reader.u8() as char;
                let spacing = if reader.u8() != 0 {
                    Spacing::Joint
                } else {
                    Spacing::Alone
                };
                let mut punct = Punct::new(ch, spacing);
                punct.set_span(span_of(reader.u32()));
                TokenTree::Punct(punct)
            }
            4 => {
                let span = span_of(reader.u32());
                let mut literal = Literal::from_str(reader.str()).unwrap_or_else(|e| {
                    panic!("internal error: generated literal does not lex: {e:?}")
                });
                literal.set_span(span);
                TokenTree::Literal(literal)
            }
            5 => {
                let delimiter = delimiter_of(reader.u8());
                let span = span_of(reader.u32());
                stack.push(Open {
                    delimiter,
                    span,
                    tokens: TokenStream::new(),
                });
                continue;
            }
            6 => {
                let open = stack.pop().expect("balanced groups");
                let mut group = Group::new(open.delimiter, open.tokens);
                group.set_span(open.span);
                TokenTree::Group(group)
            }
            other => panic!("internal error: unknown engine output record {other}"),
        };
        stack.last_mut().expect("open group").tokens.extend([tree]);
    }
    stack.pop().expect("top level").tokens
}
