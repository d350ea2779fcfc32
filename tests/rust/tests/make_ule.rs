//! #[make_ule] on real structs and enums: conversions, storage in a QuorVec,
//! ordering, hashing, formatting, map types and the enum byte range.

use std::collections::hash_map::DefaultHasher;
use std::collections::HashSet;
use std::hash::{Hash, Hasher};

use quorvec::maps::QuorMapKV;
use quorvec::ule::{AsULE, UleError, ULE};
use quorvec::{QuorSlice, QuorVec};
use quorvec_derive_tests::{
    Bit, BitULE, Date, DateULE, Flags, FlagsULE, Key, KeyULE, Level, LevelULE, Reading, ReadingULE,
    Single, SingleULE,
};

const DATES: [Date; 3] = [
    Date {
        year: 2024,
        month: 2,
        day: 29,
    },
    Date {
        year: 1999,
        month: 12,
        day: 31,
    },
    Date {
        year: 2024,
        month: 1,
        day: 30,
    },
];

/// The bytes of values as their companions store them.
fn bytes_of<T: AsULE>(values: &[T]) -> Vec<u8> {
    let unaligned: Vec<T::ULE> = values.iter().map(|v| v.to_unaligned()).collect();
    T::ULE::slice_as_bytes(&unaligned).to_vec()
}

#[test]
fn named_struct_round_trips_through_its_companion_and_a_quorvec() {
    for date in DATES {
        assert_eq!(Date::from_unaligned(date.to_unaligned()), date);
    }
    assert_eq!(core::mem::size_of::<DateULE>(), 4);
    let bytes = bytes_of(&DATES);
    // Fields back to back in declaration order, the u16 little-endian.
    assert_eq!(&bytes[..4], &[0xE8, 0x07, 2, 29]);

    // Read in place from a buffer that is not 2-aligned for the u16.
    let mut buffer = vec![0xFF];
    buffer.extend_from_slice(&bytes);
    let vec = QuorVec::<Date>::parse_bytes(&buffer[1..]).expect("valid dates");
    assert_eq!(vec.len(), 3);
    assert_eq!(vec.get(1), Some(DATES[1]));
    assert_eq!(vec.iter().collect::<Vec<_>>(), DATES);
    assert_eq!(QuorVec::<Date>::from(&DATES[..]).as_bytes(), &bytes[..]);
}

#[test]
fn tuple_structs_round_trip_through_their_companions_and_a_quorvec() {
    let readings = [Reading(3, 0xDEAD_BEEF), Reading(0, 0), Reading(255, 1)];
    for r in readings {
        assert_eq!(Reading::from_unaligned(r.to_unaligned()), r);
    }
    assert_eq!(core::mem::size_of::<ReadingULE>(), 5);
    let bytes = bytes_of(&readings);
    assert_eq!(&bytes[..5], &[3, 0xEF, 0xBE, 0xAD, 0xDE]);
    let vec = QuorVec::<Reading>::parse_bytes(&bytes).expect("valid readings");
    assert_eq!(vec.iter().collect::<Vec<_>>(), readings);

    // One field: a transparent companion of the field's own unaligned form.
    assert_eq!(core::mem::size_of::<KeyULE>(), 4);
    let keys = QuorVec::<Key>::parse_bytes(&[1, 0, 0, 0, 0, 1, 0, 0]).expect("valid keys");
    assert_eq!(keys.iter().collect::<Vec<_>>(), [Key(1), Key(256)]);
}

#[test]
fn companion_validates_every_field_of_every_element() {
    let good = bytes_of(&[
        Flags {
            on: true,
            code: 'q',
        },
        Flags {
            on: false,
            code: '\u{10FFFF}',
        },
    ]);
    assert_eq!(good.len(), 8); // a bool byte and three char bytes each
    assert!(QuorVec::<Flags>::parse_bytes(&good).is_ok());
    let mut bad_bool = good.clone();
    bad_bool[4] = 2;
    assert!(matches!(
        FlagsULE::validate_bytes(&bad_bool),
        Err(UleError::ParseError { .. })
    ));
    let mut bad_char = good.clone();
    bad_char[5..8].copy_from_slice(&[0x00, 0xD8, 0x00]); // a surrogate
    assert!(QuorVec::<Flags>::parse_bytes(&bad_char).is_err());
    assert!(matches!(
        FlagsULE::validate_bytes(&good[..7]),
        Err(UleError::InvalidLength { len: 7, .. })
    ));
}

/// Asserts that companions compare exactly as the values they stand for.
fn assert_same_order<T: AsULE + Ord + core::fmt::Debug>(values: &[T])
where
    T::ULE: Ord,
{
    for a in values {
        for b in values {
            assert_eq!(
                a.to_unaligned().cmp(&b.to_unaligned()),
                a.cmp(b),
                "{a:?} vs {b:?}"
            );
            assert_eq!(
                a.to_unaligned().partial_cmp(&b.to_unaligned()),
                Some(a.cmp(b)),
                "{a:?} vs {b:?}"
            );
        }
    }
}

#[test]
fn companions_are_ordered_as_their_values_not_their_bytes() {
    let keys = [Key(0), Key(1), Key(256), Key(65_536), Key(u32::MAX)];
    assert_same_order(&keys);
    // The little-endian bytes alone would put 256 before 1.
    assert!(bytes_of(&[Key(256)]) < bytes_of(&[Key(1)]));
    assert!(Key(256).to_unaligned() > Key(1).to_unaligned());

    assert_same_order(&DATES);
    assert_same_order(&[
        Reading(1, 256),
        Reading(1, 1),
        Reading(0, u32::MAX),
        Reading(2, 0),
    ]);
    assert_same_order(&[Level::High, Level::Low, Level::Mid]);

    let mut sorted: Vec<DateULE> = DATES.iter().map(|d| d.to_unaligned()).collect();
    sorted.sort();
    let mut expected = DATES;
    expected.sort();
    assert_eq!(
        sorted
            .into_iter()
            .map(Date::from_unaligned)
            .collect::<Vec<_>>(),
        expected
    );
}

fn hash_of(value: impl Hash) -> u64 {
    let mut h = DefaultHasher::new();
    value.hash(&mut h);
    h.finish()
}

#[test]
fn derived_hash_hashes_the_companion_bytes() {
    for date in DATES {
        let ule = date.to_unaligned();
        let mut raw = DefaultHasher::new();
        raw.write(DateULE::slice_as_bytes(&[ule]));
        assert_eq!(hash_of(ule), raw.finish());
        assert_eq!(hash_of(ule), hash_of(date.to_unaligned()));
    }
    let set: HashSet<KeyULE> = [Key(1), Key(2), Key(1)]
        .iter()
        .map(|k| k.to_unaligned())
        .collect();
    assert_eq!(set.len(), 2);
    assert!(set.contains(&Key(2).to_unaligned()));
}

#[test]
fn derived_debug_formats_the_value() {
    let date = DATES[0];
    assert_eq!(format!("{:?}", date.to_unaligned()), format!("{date:?}"));
    assert_eq!(
        format!("{:#?}", Key(7).to_unaligned()),
        format!("{:#?}", Key(7))
    );
    assert_eq!(format!("{:?}", Level::Mid.to_unaligned()), "Mid");
}

/// Compiles only when `T` is stored as its companion in fixed-size containers.
fn assert_fixed_map_kv<'a, T>()
where
    T: AsULE
        + 'a
        + QuorMapKV<'a, Container = QuorVec<'a, T>, Slice = QuorSlice<T>, OwnedType = T>
        + QuorMapKV<'a, GetType = <T as AsULE>::ULE>,
{
}

#[test]
fn map_kv_names_the_containers_and_the_companion() {
    assert_fixed_map_kv::<Date>();
    assert_fixed_map_kv::<Reading>();
    assert_fixed_map_kv::<Key>();
    assert_fixed_map_kv::<Level>();
    assert_fixed_map_kv::<Bit>();
}

#[test]
fn enum_constructor_and_validator_accept_exactly_the_discriminant_range() {
    for byte in 0..=255u8 {
        let expected = match byte {
            0x10 => Some(Level::Low),
            0x11 => Some(Level::Mid),
            0x12 => Some(Level::High),
            _ => None,
        };
        assert_eq!(Level::from_byte(byte), expected, "{byte:#x}");
        assert_eq!(
            LevelULE::validate_bytes(&[byte]).is_ok(),
            expected.is_some(),
            "{byte:#x}"
        );
        assert_eq!(Bit::from_byte(byte).is_some(), byte <= 1, "{byte}");
        assert_eq!(BitULE::validate_bytes(&[byte]).is_ok(), byte <= 1, "{byte}");
        assert_eq!(Single::from_byte(byte).is_some(), byte == 5, "{byte}");
        assert_eq!(
            SingleULE::validate_bytes(&[byte]).is_ok(),
            byte == 5,
            "{byte}"
        );
    }
    // One bad byte anywhere fails the whole slice.
    assert!(LevelULE::validate_bytes(&[0x10, 0x11, 0x13, 0x12]).is_err());
    assert!(LevelULE::validate_bytes(&[]).is_ok());
}

#[test]
fn enums_round_trip_through_their_byte_and_a_quorvec() {
    for level in [Level::Low, Level::Mid, Level::High] {
        assert_eq!(Level::from_unaligned(level.to_unaligned()), level);
        assert_eq!(
            LevelULE::slice_as_bytes(&[level.to_unaligned()]),
            [level as u8]
        );
    }
    let vec = QuorVec::<Level>::parse_bytes(&[0x12, 0x10, 0x11]).expect("valid levels");
    assert_eq!(
        vec.iter().collect::<Vec<_>>(),
        [Level::High, Level::Low, Level::Mid]
    );
    assert!(QuorVec::<Level>::parse_bytes(&[0x10, 0x0F]).is_err());
    let bits = QuorVec::<Bit>::parse_bytes(&[1, 0, 1]).expect("valid bits");
    assert_eq!(bits.get(2), Some(Bit::One));
    assert_eq!(bits.to_vec(), [Bit::One, Bit::Zero, Bit::One]);
}

/// Declared here, so this module can build its companion from any byte.
#[quorvec::make_ule(LocalULE)]
#[repr(u8)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
enum Local {
    A = 3,
    B = 4,
}

#[test]
fn a_hand_built_companion_round_trips_only_when_it_holds_a_discriminant() {
    assert_eq!(Local::from_unaligned(LocalULE(4)), Local::B);
    assert_eq!(Local::from_unaligned(Local::A.to_unaligned()), Local::A);
    let outside = std::panic::catch_unwind(|| Local::from_unaligned(LocalULE(200)));
    assert!(
        outside.is_err(),
        "a byte outside the range must not become an enum value"
    );
}

/// Variants behind cfgs that hold: the attribute macro sees them before rustc evaluates the
/// cfgs, and every one of them stays. (`cfg(all())` always holds, `cfg(any())` never does.)
#[quorvec::make_ule(GatedULE)]
#[allow(clippy::non_minimal_cfg)]
#[repr(u8)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
enum Gated {
    A = 0,
    #[cfg(all())]
    B = 1,
    #[cfg_attr(all(), cfg(all()))]
    C = 2,
    /// Kept: the cfg_attr's predicate fails, so its cfg is never applied.
    #[cfg(test)]
    #[cfg_attr(any(), cfg(any()))]
    D = 3,
}

/// Variant attributes that arrive as `$m:meta` fragments, in invisible groups.
macro_rules! gated_by_fragments {
    ($(#[$m:meta])*) => {
        #[quorvec::make_ule(FragmentGatedULE)]
        #[repr(u8)]
        #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        enum FragmentGated {
            $(#[$m])*
            A = 0,
            #[cfg_attr(test, $($m),*)]
            B = 1,
        }
    };
}

gated_by_fragments!(#[cfg(test)] #[cfg(not(any()))]);

#[test]
fn enums_whose_cfg_variants_are_enabled_keep_every_discriminant() {
    let gated = [Gated::A, Gated::B, Gated::C, Gated::D];
    let fragment_gated = [FragmentGated::A, FragmentGated::B];
    for byte in 0..=255u8 {
        let expected = gated.get(usize::from(byte)).copied();
        assert_eq!(Gated::new_from_u8(byte), expected, "{byte}");
        assert_eq!(
            GatedULE::validate_bytes(&[byte]).is_ok(),
            expected.is_some(),
            "{byte}"
        );
        let expected = fragment_gated.get(usize::from(byte)).copied();
        assert_eq!(FragmentGated::new_from_u8(byte), expected, "{byte}");
        assert_eq!(
            FragmentGatedULE::validate_bytes(&[byte]).is_ok(),
            expected.is_some(),
            "{byte}"
        );
    }
    for value in gated {
        assert_eq!(Gated::from_unaligned(value.to_unaligned()), value);
    }
    let vec = QuorVec::<Gated>::parse_bytes(&[3, 0, 2, 1]).expect("valid values");
    assert_eq!(
        vec.iter().collect::<Vec<_>>(),
        [Gated::D, Gated::A, Gated::C, Gated::B]
    );
    assert!(QuorVec::<Gated>::parse_bytes(&[4]).is_err());
}
