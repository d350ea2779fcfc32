//! Types built with every derive, compiled with all warnings denied so that
//! generated code that warns (or trips clippy) fails the build.

#![deny(warnings)]
#![deny(missing_docs)]

use std::borrow::Cow;

use quorvec::ule::{AsULE, CharULE, VarULE, ULE};
use quorvec::{make_ule, make_varule, QuorVec, VarQuorCow, VarQuorVec};
use serde::{Deserialize, Serialize};

/// Unaligned `u32`.
pub type U32 = <u32 as AsULE>::ULE;
/// Unaligned `u16`.
pub type U16 = <u16 as AsULE>::ULE;

/// Named fields, packed.
#[derive(Copy, Clone, Debug, PartialEq, Eq, ULE)]
#[repr(C, packed)]
pub struct Pair {
    /// A byte.
    pub a: u8,
    /// A little-endian `u32`.
    pub b: <u32 as AsULE>::ULE,
}

/// Positional fields, packed, with a validating field type.
#[derive(Copy, Clone, Debug, PartialEq, Eq, ULE)]
#[repr(C, packed)]
pub struct Triple(pub u8, pub bool, pub CharULE);

/// A transparent wrapper.
#[derive(Copy, Clone, Debug, PartialEq, Eq, ULE)]
#[repr(transparent)]
pub struct Wrapper(pub U16);

/// Fields that are themselves derived types.
#[derive(Copy, Clone, Debug, PartialEq, Eq, ULE)]
#[repr(C, packed)]
pub struct Nested {
    /// A derived struct.
    pub pair: Pair,
    /// Another derived struct.
    pub triple: Triple,
    /// A fixed-size array of derived values.
    pub wrappers: [Wrapper; 2],
}

/// Raw identifiers and input literals travel through the bridge unchanged.
#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
pub struct r#Raw {
    /// A field named by a keyword.
    pub r#type: u8,
    /// An array whose length is a hexadecimal literal.
    pub r#match: [bool; 0x2],
}

/// A struct with a where clause but no generic parameters.
#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
pub struct WithWhere
where
    u8: Copy,
{
    /// A byte.
    pub x: u8,
}

/// Declares a struct through `macro_rules!`, whose `$t:ty` fields arrive in invisible groups.
#[macro_export]
macro_rules! declare_ule {
    ($(#[$meta:meta])* $vis:vis struct $name:ident { $($(#[$fmeta:meta])* $fvis:vis $field:ident : $t:ty),* $(,)? }) => {
        $(#[$meta])*
        #[derive(Copy, Clone, Debug, PartialEq, Eq, quorvec::ule::ULE)]
        #[repr(C, packed)]
        $vis struct $name { $($(#[$fmeta])* $fvis $field: $t),* }
    };
}

declare_ule! {
    /// Declared by a macro.
    pub struct FromMacro {
        /// A flag.
        pub flag: bool,
        /// A value.
        pub value: <u16 as AsULE>::ULE,
    }
}

/// Wraps a struct whose attributes, `repr` included, arrive as `$m:meta` fragments.
macro_rules! with_attributes {
    ($(#[$m:meta])* $name:ident { $($field:ident : $t:ty),* }) => {
        $(#[$m])*
        pub struct $name { $(#[doc = "A field."] pub $field: $t),* }
    };
}

with_attributes! {
    #[doc = "Attributes passed through a macro."]
    #[derive(Copy, Clone, ULE)]
    #[repr(C, packed)]
    ThroughMeta { flag: bool }
}

with_attributes! {
    #[doc = "The same for a variable-size struct."]
    #[derive(VarULE)]
    #[repr(C, packed)]
    VarThroughMeta { flag: bool, rest: str }
}

/// Fixed-size prefix and a string tail. (Packed structs with an unsized tail
/// cannot derive `Debug` or `PartialEq`, which take references to fields.)
#[derive(VarULE)]
#[repr(C, packed)]
pub struct Named {
    /// A little-endian id.
    pub id: U32,
    /// A flag.
    pub flag: bool,
    /// The tail.
    pub name: str,
}

/// Two byte fields and a byte-slice tail.
#[derive(VarULE)]
#[repr(C, packed)]
pub struct Bytes(pub u8, pub u8, pub [u8]);

/// Only the tail.
#[derive(Debug, PartialEq, Eq, VarULE)]
#[repr(transparent)]
pub struct OnlyTail {
    /// The tail.
    pub text: str,
}

/// A tail that is another derived variable-size type.
#[derive(VarULE)]
#[repr(C, packed)]
pub struct Outer {
    /// A tag byte.
    pub tag: u8,
    /// The nested value.
    pub inner: Named,
}

/// A slice tail of a derived fixed-size type.
#[derive(VarULE)]
#[repr(C, packed)]
pub struct Pairs {
    /// How many pairs the writer meant to store.
    pub count: U16,
    /// The pairs.
    pub pairs: [Pair],
}

/// A calendar date; its companion `DateULE` takes four unaligned bytes and
/// gets every optional impl.
#[make_ule(DateULE)]
#[quorvec::derive(Debug, Hash)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct Date {
    /// The year.
    pub year: u16,
    /// The month, 1 to 12.
    pub month: u8,
    /// The day of the month.
    pub day: u8,
}

/// A channel and a little-endian value, positional; no optional impls asked for.
#[make_ule(ReadingULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Reading(pub u8, pub u32);

/// One field: the companion is `#[repr(transparent)]`. Ordered by value,
/// which its little-endian bytes are not.
#[make_ule(KeyULE)]
#[quorvec::derive(Debug, Hash)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Key(pub u32);

/// A struct whose companion is neither ordered nor a map key or value.
#[make_ule(FlagsULE)]
#[quorvec::skip_derive(Ord, QuorMapKV)]
#[derive(Copy, Clone, Debug, PartialEq, Eq)]
pub struct Flags {
    /// Whether it is on.
    pub on: bool,
    /// A character code.
    pub code: char,
}

/// Levels whose discriminants fill 0x10 to 0x12, declared out of order.
#[make_ule(LevelULE)]
#[quorvec::derive(Debug, Hash)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
pub enum Level {
    /// The middle level.
    Mid = 0x11,
    /// The lowest level.
    Low = 0x10,
    /// The highest level.
    High = 0x12,
}

impl Level {
    /// The level of a byte, if it names one (through the generated `new_from_u8`).
    pub fn from_byte(byte: u8) -> Option<Self> {
        Self::new_from_u8(byte)
    }
}

/// Two values from 0: the companion's range checks start at the type's minimum.
#[make_ule(BitULE)]
#[quorvec::skip_derive(Ord)]
#[derive(Copy, Clone, Debug, PartialEq, Eq)]
#[repr(u8)]
pub enum Bit {
    /// Zero.
    Zero = 0,
    /// One.
    One = 1,
}

impl Bit {
    /// The bit of a byte, if it is 0 or 1.
    pub fn from_byte(byte: u8) -> Option<Self> {
        Self::new_from_u8(byte)
    }
}

/// One variant: the companion's range is a single byte, which its checks compare with twice.
#[make_ule(SingleULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
pub enum Single {
    /// The only value.
    Only = 5,
}

impl Single {
    /// The value of a byte, if it is 5.
    pub fn from_byte(byte: u8) -> Option<Self> {
        Self::new_from_u8(byte)
    }
}

// ---- #[make_varule]: one unsized field of each kind, after a sized `id` ----

/// A borrowed string.
#[make_varule(RefStrULE)]
#[quorvec::derive(Debug, Hash)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct RefStr<'a> {
    /// A little-endian id.
    pub id: u32,
    /// Stored as `str`.
    pub value: &'a str,
}

/// A borrowed byte slice.
#[make_varule(RefBytesULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct RefBytes<'a> {
    /// A little-endian id.
    pub id: u32,
    /// Stored as `[u8]`.
    pub value: &'a [u8],
}

/// An owned string: it cannot be borrowed back, so its companion is not ordered.
#[make_varule(OwnedStrULE)]
#[quorvec::skip_derive(Ord)]
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct OwnedStr {
    /// A little-endian id.
    pub id: u32,
    /// Stored as `str`.
    pub value: String,
}

/// An owned byte vector.
#[make_varule(OwnedBytesULE)]
#[quorvec::skip_derive(Ord)]
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct OwnedBytes {
    /// A little-endian id.
    pub id: u32,
    /// Stored as `[u8]`.
    pub value: Vec<u8>,
}

/// A boxed string.
#[make_varule(BoxedStrULE)]
#[quorvec::skip_derive(Ord)]
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct BoxedStr {
    /// A little-endian id.
    pub id: u32,
    /// Stored as `str`.
    pub value: Box<str>,
}

/// A boxed byte slice.
#[make_varule(BoxedBytesULE)]
#[quorvec::skip_derive(Ord)]
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct BoxedBytes {
    /// A little-endian id.
    pub id: u32,
    /// Stored as `[u8]`.
    pub value: Box<[u8]>,
}

/// A string, borrowed or owned.
#[make_varule(CowStrULE)]
#[quorvec::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct CowStr<'a> {
    /// A little-endian id.
    pub id: u32,
    /// Stored as `str`.
    pub value: Cow<'a, str>,
}

/// Bytes, borrowed or owned.
#[make_varule(CowBytesULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct CowBytes<'a> {
    /// A little-endian id.
    pub id: u32,
    /// Stored as `[u8]`.
    pub value: Cow<'a, [u8]>,
}

/// Fixed-size numbers, stored unaligned.
#[make_varule(NumbersULE)]
#[quorvec::derive(Debug, Hash)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct Numbers<'a> {
    /// A little-endian id.
    pub id: u32,
    /// Stored as `QuorSlice<u32>`.
    pub value: QuorVec<'a, u32>,
}

/// A list of strings.
#[make_varule(WordsULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Words<'a> {
    /// A little-endian id.
    pub id: u32,
    /// Stored as `VarQuorSlice<str>`.
    pub value: VarQuorVec<'a, str>,
}

/// One variable-size value, borrowed or owned.
#[make_varule(VarCowStrULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct VarCowStr<'a> {
    /// A little-endian id.
    pub id: u32,
    /// Stored as `str`.
    pub value: VarQuorCow<'a, str>,
}

// ---- #[make_varule]: several unsized fields ----

/// A dictionary entry: a key and three variable-size fields behind one index;
/// every optional impl, serde included.
#[make_varule(EntryULE)]
#[quorvec::derive(Serialize, Deserialize, Debug, Hash)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash, Serialize, Deserialize)]
pub struct Entry<'a> {
    /// Sorts first.
    pub key: u16,
    /// The headword.
    #[serde(borrow)]
    pub word: Cow<'a, str>,
    /// Counts, stored unaligned.
    #[serde(borrow)]
    pub counts: QuorVec<'a, u32>,
    /// Senses of the word.
    #[serde(borrow)]
    pub senses: VarQuorVec<'a, str>,
}

/// Positional owned fields and no lifetime: no conversion back, so no ordering.
#[make_varule(BlobULE)]
#[quorvec::skip_derive(Ord)]
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Blob(pub u8, pub String, pub Vec<u8>);

/// Positional borrowed fields after a sized one.
#[make_varule(PairingULE)]
#[quorvec::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Pairing<'a>(pub u16, pub &'a str, pub Cow<'a, [u8]>);

/// Two fields behind a 32-bit index, unsized fields before the sized one;
/// only the impls that are always there.
#[make_varule(WideULE)]
#[quorvec::format(quorvec::vecs::Index32)]
#[quorvec::skip_derive(Ord, QuorMapKV, ToOwned, From)]
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Wide<'a> {
    /// Raw bytes.
    pub data: &'a [u8],
    /// A label.
    pub label: &'a str,
    /// A flag, stored before the unsized data.
    pub flag: bool,
}

// ---- #[make_varule]: companions nested two levels deep ----

/// The innermost value.
#[make_varule(InnerULE)]
#[quorvec::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Inner<'a> {
    /// A small number.
    pub n: u8,
    /// A name.
    pub name: Cow<'a, str>,
}

/// Holds an `Inner` as its companion, beside a list of notes.
#[make_varule(MiddleULE)]
#[quorvec::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Middle<'a> {
    /// A weight.
    pub weight: u32,
    /// Stored as `InnerULE`.
    #[quorvec::varule(InnerULE)]
    pub inner: Inner<'a>,
    /// Notes.
    pub notes: VarQuorVec<'a, str>,
}

/// Holds a `Middle` as its companion, its only unsized field.
#[make_varule(ShellULE)]
#[quorvec::derive(Debug, Hash)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Shell<'a> {
    /// A tag.
    pub tag: char,
    /// Stored as `MiddleULE`.
    #[quorvec::varule(MiddleULE)]
    pub middle: Middle<'a>,
}
