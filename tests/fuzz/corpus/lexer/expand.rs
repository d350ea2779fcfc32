//! A file to feed to quorvec-expand: each of the four macros, and a derive inside a function.
//! Only the items that use the macros change; comments and layout elsewhere stay as written.

use std::borrow::Cow;

use quorvec::ule::{AsULE, ULE, VarULE};
use quorvec::{make_ule, make_varule, QuorVec};

/// A fixed-size record.
#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
pub struct Reading {
    pub sensor: u8,
    pub millivolts: <u32 as AsULE>::ULE,
}

/// A record with a string tail.
#[derive(VarULE)]
#[repr(C, packed)]
pub struct Label {
    pub id: <u16 as AsULE>::ULE,
    pub text: str,
}

/// A date, stored in four unaligned bytes as `DateULE`.
#[make_ule(DateULE)]
#[quorvec::derive(Debug)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Date {
    pub year: u16,
    pub month: u8,
    pub day: u8,
}

/// A dictionary entry, stored in one buffer as `EntryULE`: the key, then the
/// word and the counts behind an index.
#[make_varule(EntryULE)]
#[quorvec::skip_derive(QuorMapKV)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Entry<'a> {
    pub key: u16,
    pub word: Cow<'a, str>,
    pub counts: QuorVec<'a, u32>,
}

fn main() {
    // Items in function bodies, impl blocks and inline modules expand too.
    #[derive(Copy, Clone, ULE)]
    #[repr(transparent)]
    struct Flag(bool);

    let _ = Flag(true);
}
