//! Field types that size arrays with constants of the user's named like the ones the generated
//! validators and encoder declare for themselves (`SIZE`, `ZERO`, `SIZE_⟨i⟩`, `OFFSET_⟨i⟩`): the
//! generated code must read every field as the user's constant sizes it.

use std::borrow::Cow;
use std::fmt::Debug;

use quorvec::ule::{encode_varule_to_box, AsULE, EncodeAsVarULE, VarULE, ULE};
use quorvec::QuorVec;

mod derives {
    use quorvec::ule::{AsULE, VarULE, ULE};

    pub mod size {
        pub const SIZE: usize = 4;
        #[derive(Copy, Clone, super::ULE)]
        #[repr(C, packed)]
        pub struct Key {
            pub tag: u8,
            pub bytes: [u8; SIZE],
        }
    }

    pub mod zero {
        pub const ZERO: usize = 2;
        #[derive(Copy, Clone, super::ULE)]
        #[repr(C, packed)]
        pub struct Flags {
            pub flags: [bool; ZERO],
        }
        #[derive(super::VarULE)]
        #[repr(C, packed)]
        pub struct Tagged {
            pub flag: [bool; ZERO],
            pub rest: [u8],
        }
    }

    pub mod size_0 {
        pub const SIZE_0: usize = 3;
        #[derive(Copy, Clone, super::ULE)]
        #[repr(C, packed)]
        pub struct Bits {
            pub a: u8,
            pub b: [bool; SIZE_0],
        }
        #[derive(super::VarULE)]
        #[repr(C, packed)]
        pub struct Runs {
            pub a: u8,
            pub b: [bool; SIZE_0],
            pub rest: str,
        }
    }

    pub mod offset_0 {
        pub const OFFSET_0: usize = 3;
        #[derive(Copy, Clone, super::ULE)]
        #[repr(C, packed)]
        pub struct Spans {
            pub a: <u16 as super::AsULE>::ULE,
            pub b: [bool; OFFSET_0],
        }
    }

    /// A later field's offset sizing an earlier field: read as the generated offset, it would
    /// depend on itself.
    pub mod offset_1 {
        pub const OFFSET_1: usize = 2;
        #[derive(Copy, Clone, super::ULE)]
        #[repr(C, packed)]
        pub struct Lead {
            pub a: [bool; OFFSET_1],
            pub b: u8,
        }
    }

    /// The names the generated constants take when the plain ones are the user's.
    pub mod prefixed {
        pub const ZERO: usize = 1;
        pub const QUORVEC_ZERO: usize = 2;
        #[derive(Copy, Clone, super::ULE)]
        #[repr(C, packed)]
        pub struct Both {
            pub a: [bool; ZERO],
            pub b: [bool; QUORVEC_ZERO],
        }
    }
}

use derives::zero::{Flags, Tagged};
use derives::{
    offset_0::Spans, offset_1::Lead, prefixed::Both, size::Key, size_0::Bits, size_0::Runs,
};

/// Checks that `T` accepts `good` and rejects `bad`: between them, they tell a field read at the
/// size it declares from one read at the size of a generated constant of the same name.
fn check_ule<T: ULE>(good: &[u8], bad: &[u8]) {
    let what = std::any::type_name::<T>();
    assert_eq!(T::validate_bytes(good), Ok(()), "{what}");
    assert!(T::validate_bytes(bad).is_err(), "{what}");
}

/// The same for a variable-size type.
fn check_varule<T: VarULE + ?Sized>(good: &[u8], bad: &[u8]) {
    let what = std::any::type_name::<T>();
    assert_eq!(T::validate_bytes(good), Ok(()), "{what}");
    assert!(T::validate_bytes(bad).is_err(), "{what}");
}

#[test]
fn derived_validators_read_every_field_at_the_size_the_user_gave() {
    check_ule::<Key>(&[1, 2, 3, 4, 5], &[1, 2, 3, 4]);
    check_ule::<Flags>(&[1, 0], &[1, 2]);
    check_ule::<Bits>(&[5, 1, 0, 1], &[5, 1, 0, 2]);
    check_ule::<Spans>(&[0, 0, 1, 0, 1], &[0, 0, 1, 1, 2]);
    check_ule::<Lead>(&[1, 0, 7], &[1, 2, 7]);
    check_ule::<Both>(&[1, 0, 1], &[1, 0, 2]);
    check_varule::<Tagged>(&[1, 0, 5, 6], &[1, 2, 5, 6]);
    check_varule::<Runs>(&[0, 1, 0, 1, b'x'], &[0, 1, 0, 2, b'x']);

    let keys = Key::parse_bytes_to_slice(&[1, 2, 3, 4, 5, 6, 7, 8, 9, 10]).expect("valid");
    assert_eq!((keys[1].tag, keys[1].bytes), (6, [7, 8, 9, 10]));
    let flags = Flags::parse_bytes_to_slice(&[1, 0]).expect("valid");
    assert_eq!({ flags[0].flags }, [true, false]);
    let bits = Bits::parse_bytes_to_slice(&[5, 1, 0, 1]).expect("valid");
    assert_eq!((bits[0].a, bits[0].b), (5, [true, false, true]));
    let spans = Spans::parse_bytes_to_slice(&[3, 0, 1, 0, 1]).expect("valid");
    assert_eq!(
        (u16::from_unaligned(spans[0].a), spans[0].b),
        (3, [true, false, true])
    );
    let lead = Lead::parse_bytes_to_slice(&[1, 0, 7]).expect("valid");
    assert_eq!((lead[0].a, lead[0].b), ([true, false], 7));
    let both = Both::parse_bytes_to_slice(&[1, 0, 1]).expect("valid");
    assert_eq!((both[0].a, both[0].b), ([true], [false, true]));
    let tagged = Tagged::parse_bytes(&[1, 0, 5, 6]).expect("valid");
    assert_eq!(
        ({ tagged.flag }, &tagged.rest),
        ([true, false], &[5u8, 6][..])
    );
    let runs = Runs::parse_bytes(&[0, 1, 0, 1, b'x']).expect("valid");
    assert_eq!(
        (runs.a, { runs.b }, &runs.rest),
        (0, [true, false, true], "x")
    );
}

mod companions {
    use quorvec::{make_ule, make_varule};

    pub mod size {
        pub const SIZE: usize = 3;
        #[super::make_ule(DigestULE)]
        #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct Digest {
            pub kind: u8,
            pub digest: [u8; SIZE],
        }
    }

    pub mod zero {
        use std::borrow::Cow;

        pub const ZERO: usize = 2;
        #[super::make_ule(SwitchesULE)]
        #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct Switches {
            pub on: [bool; ZERO],
            pub level: u8,
        }
        #[super::make_varule(FlaggedULE)]
        #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct Flagged<'a> {
            pub flags: [bool; ZERO],
            pub name: Cow<'a, str>,
        }
    }

    /// Several unsized fields behind a format of the user's: the companion's impl is made from
    /// its declaration read back, whose fields do not name the unsized fields' types. Read as the
    /// generated `SIZE_0`, the size of `id`, an odd count of runs would not be whole.
    pub mod size_0 {
        use std::borrow::Cow;

        use quorvec::QuorVec;

        pub const SIZE_0: usize = 1;
        #[super::make_varule(RunsULE)]
        #[quorvec::format(quorvec::vecs::Index16)]
        #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct Runs<'a> {
            pub id: u16,
            pub runs: QuorVec<'a, [bool; SIZE_0]>,
            pub label: Cow<'a, str>,
        }
    }

    pub mod offset_1 {
        pub const OFFSET_1: usize = 2;
        #[super::make_ule(LeadULE)]
        #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct Lead {
            pub a: [bool; OFFSET_1],
            pub b: u8,
        }
        #[super::make_varule(LeadingULE)]
        #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct Leading<'a> {
            pub a: [bool; OFFSET_1],
            pub b: u8,
            pub tail: &'a [u8],
        }
    }
}

use companions::offset_1::{Lead as LeadValue, LeadULE, Leading, LeadingULE};
use companions::size::{Digest, DigestULE};
use companions::size_0::{Runs as RunsValue, RunsULE};
use companions::zero::{Flagged, FlaggedULE, Switches, SwitchesULE};

/// The value's companion bytes, checked to read back as the value.
fn ule_round_trip<T: AsULE + PartialEq + Debug + Copy>(value: T) -> Vec<u8> {
    let bytes = T::ULE::slice_as_bytes(&[value.to_unaligned()]).to_vec();
    let parsed = T::ULE::parse_bytes_to_slice(&bytes).expect("the companion accepts its own bytes");
    assert_eq!(T::from_unaligned(parsed[0]), value);
    bytes
}

/// The value's variable-size companion, checked to accept its own bytes.
fn varule_round_trip<S: EncodeAsVarULE<C>, C: VarULE + ?Sized>(value: &S) -> Box<C> {
    let boxed: Box<C> = encode_varule_to_box(value);
    C::validate_bytes(boxed.as_bytes()).expect("the companion accepts its own bytes");
    boxed
}

#[test]
fn companions_read_every_field_at_the_size_the_user_gave() {
    let digest = ule_round_trip(Digest {
        kind: 1,
        digest: [2, 3, 4],
    });
    assert_eq!(digest, [1, 2, 3, 4]);
    assert!(DigestULE::parse_bytes_to_slice(&digest[..3]).is_err());

    let switches = ule_round_trip(Switches {
        on: [false, true],
        level: 9,
    });
    assert_eq!(switches, [0, 1, 9]);
    assert!(SwitchesULE::parse_bytes_to_slice(&[0, 2, 9]).is_err());

    let lead = ule_round_trip(LeadValue {
        a: [true, false],
        b: 7,
    });
    assert_eq!(lead, [1, 0, 7]);
    assert!(LeadULE::parse_bytes_to_slice(&[1, 2, 7]).is_err());

    let flagged = Flagged {
        flags: [true, false],
        name: Cow::Borrowed("n"),
    };
    let boxed: Box<FlaggedULE> = varule_round_trip(&flagged);
    assert_eq!(
        (boxed.as_bytes(), Flagged::from(&*boxed)),
        (&[1, 0, b'n'][..], flagged)
    );
    assert!(FlaggedULE::parse_bytes(&[1, 2, b'n']).is_err());

    let leading = Leading {
        a: [false, true],
        b: 3,
        tail: &[8, 9],
    };
    let boxed: Box<LeadingULE> = varule_round_trip(&leading);
    assert_eq!(
        (boxed.as_bytes(), Leading::from(&*boxed)),
        (&[0, 1, 3, 8, 9][..], leading)
    );
    assert!(LeadingULE::parse_bytes(&[0, 2, 3, 8, 9]).is_err());

    let singles = [[true], [false], [true]];
    let runs = RunsValue {
        id: 4,
        runs: QuorVec::from(&singles[..]),
        label: Cow::Borrowed("ab"),
    };
    let boxed: Box<RunsULE> = varule_round_trip(&runs);
    assert_eq!(RunsValue::from(&*boxed), runs);
    let bytes = boxed.as_bytes();
    let runs_at = bytes.len() - "ab".len() - singles.len();
    assert_eq!(&bytes[runs_at..], [1, 0, 1, b'a', b'b']);
    let mut invalid = bytes.to_vec();
    invalid[runs_at + 1] = 2;
    assert!(RunsULE::parse_bytes(&invalid).is_err());
}
