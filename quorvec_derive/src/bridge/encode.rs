//! rustc's token streams as the engine's input records.
//!
//! Proc macros are built unoptimised, where `Vec::extend_from_slice` is a chain of calls
//! through the standard library's precondition checks, some 300 instructions however few
//! bytes it appends, and records are a few bytes each. The buffer is a boxed slice instead,
//! token texts written by `copy_from_slice` into a range, about a third of that, and the
//! fixed-size records and headers stored as arrays, a third again.

use super::Entry;
use proc_macro::{token_stream, Delimiter, Spacing, TokenStream, TokenTree};
use std::fmt;

/// The records written so far, in a buffer that grows by doubling.
pub(super) struct Wire {
    buf: Box<[u8]>,
    len: usize,
}

impl Wire {
    pub(super) fn with_capacity(capacity: usize) -> Wire {
        Wire {
            buf: vec![0; capacity].into_boxed_slice(),
            len: 0,
        }
    }

    pub(super) fn bytes(&self) -> &[u8] {
        &self.buf[..self.len]
    }

    // Called per record; unoptimised builds inline only what is marked so.
    #[inline(always)]
    fn reserve(&mut self, n: usize) {
        if self.buf.len() - self.len < n {
            self.grow(n);
        }
    }

    #[cold]
    fn grow(&mut self, n: usize) {
        let capacity = (self.len + n).max(2 * self.buf.len());
        let mut bigger = vec![0; capacity].into_boxed_slice();
        bigger[..self.len].copy_from_slice(self.bytes());
        self.buf = bigger;
    }

    /// Writes a fixed record: one store, where a slice copy is a chain of calls.
    fn put_record<const N: usize>(&mut self, record: [u8; N]) {
        self.reserve(N);
        self.set(self.len, record);
        self.len += N;
    }

    #[inline(always)]
    fn set<const N: usize>(&mut self, at: usize, record: [u8; N]) {
        assert!(at + N <= self.buf.len(), "record past the wire buffer");
        // SAFETY: the N bytes at `at` lie within the buffer (checked above), and an array of
        // bytes needs no alignment.
        unsafe { *(self.buf.as_mut_ptr().wrapping_add(at) as *mut [u8; N]) = record };
    }

    fn put(&mut self, bytes: &[u8]) {
        let n = bytes.len();
        self.reserve(n);
        let at = self.len;
        self.buf[at..at + n].copy_from_slice(bytes);
        self.len = at + n;
    }

    /// Writes a token's text as it displays, after room for a `header`-byte record header
    /// that the caller fills in then: with the text's length known, the header takes one
    /// copy rather than a copy and a patch. Returns where the text starts and its length.
    fn text_after(&mut self, header: usize, token: &dyn fmt::Display) -> (usize, usize) {
        self.reserve(header);
        self.len += header;
        let at = self.len;
        // `fmt::write` is built optimised with the standard library; `write!` would go
        // through `write_fmt`, instantiated here.
        fmt::write(self, format_args!("{token}")).expect("formatting into the wire buffer");
        (at, self.len - at)
    }

    fn ident(&mut self, ident: &dyn fmt::Display, pos: u32) {
        let (at, mut len) = self.text_after(10, ident);
        let raw = len >= 2 && self.buf[at] == b'r' && self.buf[at + 1] == b'#';
        if raw {
            // The flag carries the prefix.
            self.buf.copy_within(at + 2..self.len, at);
            self.len -= 2;
            len -= 2;
        }
        let p = pos.to_le_bytes();
        let n = (len as u32).to_le_bytes();
        self.set(
            at - 10,
            [0, raw as u8, p[0], p[1], p[2], p[3], n[0], n[1], n[2], n[3]],
        );
    }

    fn literal(&mut self, literal: &dyn fmt::Display, pos: u32) {
        let (at, len) = self.text_after(9, literal);
        let p = pos.to_le_bytes();
        let n = (len as u32).to_le_bytes();
        self.set(at - 9, [2, p[0], p[1], p[2], p[3], n[0], n[1], n[2], n[3]]);
    }

    fn punct(&mut self, ch: char, joint: bool, pos: u32) {
        let p = pos.to_le_bytes();
        self.put_record([1, ch as u8, joint as u8, p[0], p[1], p[2], p[3]]);
    }

    fn open(&mut self, delimiter: Delimiter, pos: u32) {
        let p = pos.to_le_bytes();
        self.put_record([3, delimiter_code(delimiter), p[0], p[1], p[2], p[3]]);
    }

    fn close(&mut self) {
        self.put_record([4]);
    }
}

/// Token texts arrive here from their `Display`: one call per text, or per part of a literal.
impl fmt::Write for Wire {
    fn write_str(&mut self, s: &str) -> fmt::Result {
        self.put(s.as_bytes());
        Ok(())
    }
}

fn delimiter_code(d: Delimiter) -> u8 {
    match d {
        Delimiter::Parenthesis => 0,
        Delimiter::Brace => 1,
        Delimiter::Bracket => 2,
        Delimiter::None => 3,
    }
}

/// Flattens a stream without recursion, so deep nesting cannot overflow the stack.
pub(super) fn encode(stream: TokenStream, table: &mut Vec<Entry>, wire: &mut Wire) {
    let mut trees = stream.into_iter();
    // The trees still to read in each enclosing level, with the handle of the group the
    // level below is in.
    let mut outer: Vec<(token_stream::IntoIter, usize)> = Vec::new();
    loop {
        let Some(tree) = trees.next() else {
            let Some((rest, group)) = outer.pop() else {
                break;
            };
            trees = rest;
            wire.close();
            table.push(Entry::End);
            let handles = table.len() - group;
            if let Entry::Group(_, n) = &mut table[group] {
                *n = handles;
            }
            continue;
        };
        let pos = table.len() as u32;
        match tree {
            TokenTree::Ident(ident) => {
                wire.ident(&ident, pos);
                table.push(Entry::Ident(ident));
            }
            TokenTree::Punct(punct) => {
                let joint = matches!(punct.spacing(), Spacing::Joint);
                wire.punct(punct.as_char(), joint, pos);
                table.push(Entry::Punct(punct));
            }
            TokenTree::Literal(literal) => {
                wire.literal(&literal, pos);
                table.push(Entry::Literal(literal));
            }
            TokenTree::Group(group) => {
                wire.open(group.delimiter(), pos);
                let inner = group.stream().into_iter();
                table.push(Entry::Group(group, 1));
                outer.push((std::mem::replace(&mut trees, inner), pos as usize));
            }
        }
    }
}
