// #[make_varule] on structs with several unsized fields, steered by helper attributes.
use std::borrow::Cow;

use quorvec::make_varule;
use quorvec::QuorVec;

/// An entry that keeps three variable-size fields behind a 32-bit index.
#[make_varule(EntryULE)]
#[quorvec::derive(Serialize, Deserialize, Debug, Hash)]
#[quorvec::skip_derive(QuorMapKV)]
#[quorvec::format(quorvec::vecs::Index32)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, serde::Serialize, serde::Deserialize)]
pub struct Entry<'a> {
    pub key: u16,
    #[serde(borrow)]
    pub name: Cow<'a, str>,
    pub values: QuorVec<'a, u32>,
    /// A nested #[make_varule] value, stored as its companion.
    #[quorvec::varule(NoteULE)]
    #[serde(borrow)]
    pub note: Note<'a>,
}

/// The nested value; its companion is one `str`.
#[make_varule(NoteULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, serde::Serialize, serde::Deserialize)]
pub struct Note<'a>(#[serde(borrow)] pub Cow<'a, str>);

/// Owned fields: no borrowing conversion, so no ordering either.
#[make_varule(RecordULE)]
#[quorvec::skip_derive(Ord, ToOwned)]
pub struct Record(pub u8, pub String, pub Box<[u8]>);
