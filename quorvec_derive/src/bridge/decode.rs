//! The engine's answer as a token stream for rustc.
//!
//! Every open group keeps its streams and trees on two stacks shared by all levels, so
//! their storage is allocated once per call rather than once per run, and a level is a
//! few indices: unoptimised, each fresh `Vec` costs its growth and its release again.

use super::tail::take_tail;
use super::Entry;
use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
use std::str::FromStr;

/// A group being rebuilt, and where its streams and trees start on the shared stacks.
#[derive(Clone, Copy)]
struct Level {
    delimiter: Delimiter,
    span: Span,
    first_part: usize,
    first_tree: usize,
}

/// The streams made so far and the trees since, of every open level.
struct Stacks {
    parts: Vec<TokenStream>,
    trees: Vec<TokenTree>,
}

impl Stacks {
    // The small steps below run per record; unoptimised builds inline only what is marked so.
    #[inline(always)]
    fn level(&self, delimiter: Delimiter, span: Span) -> Level {
        Level {
            delimiter,
            span,
            first_part: self.parts.len(),
            first_tree: self.trees.len(),
        }
    }

    /// Adds a stream to the level after its trees so far, which become a stream of their own first.
    fn push_stream(&mut self, level: &Level, stream: TokenStream) {
        self.flush_trees(level);
        self.parts.push(stream);
    }

    /// Ends the level's run of trees. After a stream they are appended to it: one call as
    /// before, but one stream fewer for the host to take back and copy at the group's end.
    #[inline(always)]
    fn flush_trees(&mut self, level: &Level) {
        if self.trees.len() > level.first_tree {
            if self.parts.len() > level.first_part {
                if let Some(last) = self.parts.last_mut() {
                    last.extend(take_tail(&mut self.trees, level.first_tree));
                }
            } else {
                let trees = self.stream_of_trees(level);
                self.parts.push(trees);
            }
        }
    }

    /// The level's trees as one stream. A single tree, the usual case, goes through a call
    /// that is built optimised with the standard library rather than a collect instantiated
    /// here without optimisation.
    fn stream_of_trees(&mut self, level: &Level) -> TokenStream {
        if self.trees.len() == level.first_tree + 1 {
            if let Some(tree) = self.trees.pop() {
                return TokenStream::from(tree);
            }
        }
        take_tail(&mut self.trees, level.first_tree).collect()
    }

    /// Takes the level's streams and trees off the stacks, as one stream. The others are
    /// appended to the first, which the host then extends in place instead of copying it
    /// into a new stream.
    fn finish(&mut self, level: &Level) -> TokenStream {
        if self.parts.len() == level.first_part {
            return self.stream_of_trees(level);
        }
        self.flush_trees(level);
        if self.parts.len() == level.first_part + 1 {
            if let Some(part) = self.parts.pop() {
                return part;
            }
        }
        // Left empty, which the extend skips.
        let mut stream = std::mem::take(&mut self.parts[level.first_part]);
        stream.extend(take_tail(&mut self.parts, level.first_part));
        stream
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

// Called per token; unoptimised builds inline only what is marked so, and the call costs
// about what the body does.
#[inline(always)]
fn span_of(table: &[Entry], pos: u32) -> Span {
    let at = pos as usize;
    if at < table.len() {
        table[at].span()
    } else {
        Span::call_site()
    }
}

/// `&text[offset..offset + len]`, its checks spelled out: unoptimised, the indexing operator
/// is a chain of calls, these few compares. A byte that continues a character is 0b10xx_xxxx.
#[inline(always)]
fn text_at(text: &str, offset: u32, len: u32) -> &str {
    let bytes = text.as_bytes();
    let (start, end) = (offset as usize, offset as usize + len as usize);
    let n = bytes.len();
    assert!(
        end <= n
            && (start == n || (bytes[start] as i8) >= -0x40)
            && (end == n || (bytes[end] as i8) >= -0x40),
        "internal error: engine output points outside its text"
    );
    // SAFETY: both ends lie within the text and on character boundaries (checked above).
    unsafe { text.get_unchecked(start..end) }
}

/// Appends the input trees at handles `first .. end` (a group counting as one tree).
fn push_input(trees: &mut Vec<TokenTree>, table: &[Entry], first: usize, end: usize) {
    let mut at = first;
    while at < end {
        // An arm per kind, each pushing its own tree: unoptimised, building a (tree, step)
        // pair to push after the match costs a copy more per tree.
        match &table[at] {
            Entry::Ident(ident) => {
                trees.push(TokenTree::Ident(ident.clone()));
                at += 1;
            }
            Entry::Punct(punct) => {
                trees.push(TokenTree::Punct(punct.clone()));
                at += 1;
            }
            Entry::Literal(literal) => {
                trees.push(TokenTree::Literal(literal.clone()));
                at += 1;
            }
            Entry::Group(group, handles) => {
                trees.push(TokenTree::Group(group.clone()));
                at += handles;
            }
            Entry::CallSite | Entry::End => {
                panic!("internal error: engine spliced a handle that is not an input tree")
            }
        }
    }
}

pub(super) fn decode(bytes: &[u8], table: &[Entry]) -> TokenStream {
    let (words, text) = words_and_text(bytes);
    // Sized for a typical answer, so that the stacks do not grow through the same few
    // reallocations on every call.
    let mut stacks = Stacks {
        parts: Vec::with_capacity(128),
        trees: Vec::with_capacity(32),
    };
    // The innermost open level is kept apart from the ones around it, so that a record
    // reaches it without a `last_mut` and an `expect`.
    let mut level = stacks.level(Delimiter::None, Span::call_site());
    let mut outer: Vec<Level> = Vec::new();
    // Texts the engine sends again: cloning a stream costs less than lexing its text once more.
    let mut shared: Vec<Option<TokenStream>> = Vec::new();
    let mut i = 0;
    while i < words.len() {
        let kind = words[i];
        match kind & 0xff {
            0 => {
                // A `match`, where `unwrap_or_else` would be one more call per text.
                let tokens = match TokenStream::from_str(text_at(text, words[i + 1], words[i + 2]))
                {
                    Ok(tokens) => tokens,
                    Err(e) => panic!("internal error: generated code does not lex: {e}"),
                };
                let slot = (kind >> 8) as usize;
                if slot != 0 {
                    // A push per slot: unoptimised, `resize_with` is a chain of adapters.
                    while shared.len() < slot {
                        shared.push(None);
                    }
                    shared[slot - 1] = Some(tokens.clone());
                }
                stacks.push_stream(&level, tokens);
                i += 3;
            }
            1 => {
                let first = words[i + 1] as usize;
                let end = first + words[i + 2] as usize;
                push_input(&mut stacks.trees, table, first, end);
                i += 3;
            }
            2 => {
                let span = span_of(table, words[i + 1]);
                let name = text_at(text, words[i + 2], words[i + 3]);
                stacks.trees.push(TokenTree::Ident(if kind & 0x100 != 0 {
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
                punct.set_span(span_of(table, words[i + 1]));
                stacks.trees.push(TokenTree::Punct(punct));
                i += 2;
            }
            4 => {
                let mut literal = Literal::from_str(text_at(text, words[i + 2], words[i + 3]))
                    .unwrap_or_else(|e| {
                        panic!("internal error: generated literal does not lex: {e:?}")
                    });
                literal.set_span(span_of(table, words[i + 1]));
                stacks.trees.push(TokenTree::Literal(literal));
                i += 4;
            }
            5 => {
                let delimiter = delimiter_of((kind >> 8) as u8);
                let span = span_of(table, words[i + 1]);
                outer.push(level);
                level = stacks.level(delimiter, span);
                i += 2;
            }
            6 => {
                let Some(parent) = outer.pop() else {
                    panic!("internal error: unbalanced engine output");
                };
                let mut group = Group::new(level.delimiter, stacks.finish(&level));
                group.set_span(level.span);
                stacks.trees.push(TokenTree::Group(group));
                level = parent;
                i += 1;
            }
            7 => {
                let Some(Some(tokens)) = shared.get(words[i + 1] as usize) else {
                    panic!("internal error: engine repeated a text it did not send");
                };
                stacks.push_stream(&level, tokens.clone());
                i += 2;
            }
            other => panic!("internal error: unknown engine output record {other}"),
        }
    }
    assert!(outer.is_empty(), "internal error: unbalanced engine output");
    stacks.finish(&level)
}
