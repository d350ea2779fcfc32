//! Structs declared by `macro_rules!`, which hands the macros tokens that source text cannot
//! spell: `$crate` in paths, and fragments in invisible groups. They expand and round-trip.

#![deny(warnings)]

use std::borrow::Cow;

use quorvec::ule::{encode_varule_to_box, AsULE, VarULE, ULE};
use quorvec::{make_ule, make_varule, QuorVec};

/// A sized field type, named through `$crate`.
pub type Byte = u8;
/// An unsized field type, named through `$crate`.
pub type Str = str;
/// A format, named through `$crate`.
pub use quorvec::vecs::Index32;

/// Names a type through a qualified path, which starts with a punct.
pub trait Same {
    /// The type itself.
    type Itself;
}

impl Same for u16 {
    type Itself = u16;
}

/// Each macro on a struct whose field types name `$crate`: alone, inside a group, inside a
/// `$t:ty` fragment, and in a type that starts with a punct (the last two are read back from
/// the companion's declaration).
macro_rules! through_crate {
    ($t:ty) => {
        #[derive(Copy, Clone, Debug, PartialEq, Eq, ULE)]
        #[repr(C, packed)]
        pub struct CratePair {
            pub a: $crate::Byte,
            pub b: <u16 as $crate::AsULE>::ULE,
            pub c: [$crate::Byte; 2],
        }

        #[derive(VarULE)]
        #[repr(C, packed)]
        pub struct CrateTail {
            pub a: $t,
            pub rest: $crate::Str,
        }

        #[make_ule(CrateDateULE)]
        #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct CrateDate {
            pub day: $crate::Byte,
            pub month: $t,
            pub year: <u16 as $crate::Same>::Itself,
        }

        #[make_varule(CrateEntryULE)]
        #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct CrateEntry<'a> {
            pub id: $crate::Byte,
            pub pair: [$crate::Byte; 2],
            pub name: &'a str,
        }

        #[make_varule(CrateRecordULE)]
        #[quorvec::format($crate::Index32)]
        #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct CrateRecord<'a> {
            pub id: $t,
            pub name: &'a str,
            pub numbers: QuorVec<'a, $crate::Byte>,
        }
    };
}

through_crate!(Byte);

/// A struct whose lifetime is a `$lt:lifetime` fragment, as its parameter and in its fields.
macro_rules! with_lifetime {
    ($lt:lifetime) => {
        #[make_varule(BorrowedULE)]
        #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct Borrowed<$lt> {
            pub id: u8,
            pub s: &$lt str,
            pub t: Cow<$lt, str>,
            pub numbers: QuorVec<$lt, u16>,
        }
    };
}

with_lifetime!('x);

#[test]
fn crate_paths_round_trip() {
    let pair = CratePair {
        a: 7,
        b: 0x0102u16.to_unaligned(),
        c: [8, 9],
    };
    let bytes = CratePair::slice_as_bytes(std::slice::from_ref(&pair));
    assert_eq!(bytes, &[7, 2, 1, 8, 9]);
    assert_eq!(CratePair::parse_bytes_to_slice(bytes).unwrap(), &[pair]);

    let tail = CrateTail::parse_bytes(&[3, b'h', b'i']).unwrap();
    assert_eq!((tail.a, &tail.rest), (3, "hi"));

    let date = CrateDate {
        day: 9,
        month: 2,
        year: 2024,
    };
    assert_eq!(CrateDate::from_unaligned(date.to_unaligned()), date);
    assert_eq!(
        CrateDateULE::slice_as_bytes(&[date.to_unaligned()]),
        &[9, 2, 0xE8, 0x07]
    );

    let entry = CrateEntry {
        id: 4,
        pair: [5, 6],
        name: "four",
    };
    let boxed: Box<CrateEntryULE> = encode_varule_to_box(&entry);
    assert_eq!(&boxed.as_bytes()[..3], &[4, 5, 6]);
    assert_eq!(CrateEntry::from(&*boxed), entry);

    let numbers = [1, 2, 3];
    let record = CrateRecord {
        id: 1,
        name: "one",
        numbers: QuorVec::from(&numbers[..]),
    };
    let boxed: Box<CrateRecordULE> = encode_varule_to_box(&record);
    assert_eq!(CrateRecord::from(&*boxed), record);
}

#[test]
fn lifetime_fragments_round_trip() {
    let numbers = [7, 0x0102];
    let value = Borrowed {
        id: 3,
        s: "ab",
        t: Cow::Owned("c".into()),
        numbers: QuorVec::from(&numbers[..]),
    };
    let boxed: Box<BorrowedULE> = encode_varule_to_box(&value);
    assert_eq!(boxed.s(), "ab");
    assert_eq!(boxed.t(), "c");
    let back = Borrowed::from(&*boxed);
    assert_eq!(back, value);
    // Borrowed back from the companion's bytes, so its lifetime is a real one.
    assert!(matches!(back.t, Cow::Borrowed("c")));
}
