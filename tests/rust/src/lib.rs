//! Types built with every derive, compiled with all warnings denied so that
//! generated code that warns (or trips clippy) fails the build.

#![deny(warnings)]
#![deny(missing_docs)]

use quorvec::make_ule;
use quorvec::ule::{AsULE, CharULE, VarULE, ULE};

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
