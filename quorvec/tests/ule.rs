//! Fixed-size unaligned types: round trips, validation and in-place parsing.

use core::any::type_name;

use quorvec::ule::{AsULE, CharULE, UleError, UnalignedLE, ULE};

/// Encodes `values`, parses the bytes back from an odd buffer offset and decodes them.
fn round_trip<T: AsULE>(values: &[T]) -> Vec<T> {
    let unaligned: Vec<T::ULE> = values.iter().map(|&v| v.to_unaligned()).collect();
    let mut buf = vec![0xA5_u8];
    buf.extend_from_slice(T::ULE::slice_as_bytes(&unaligned));
    let bytes = &buf[1..];
    let parsed = T::ULE::parse_bytes_to_slice(bytes).expect("encoded values parse");
    assert_eq!(parsed.len(), values.len());
    assert_eq!(
        parsed.as_ptr().cast::<u8>(),
        bytes.as_ptr(),
        "parsing must not copy"
    );
    parsed.iter().map(|&u| T::from_unaligned(u)).collect()
}

#[test]
fn integers_round_trip_as_little_endian_bytes() {
    macro_rules! check {
        ($($ty:ty),*) => {$(
            let values = [<$ty>::MIN, <$ty>::MAX, 0, 1, <$ty>::MAX / 3, <$ty>::MIN / 7];
            assert_eq!(round_trip(&values), values, "{}", type_name::<$ty>());
            for v in values {
                assert_eq!(v.to_unaligned().0, v.to_le_bytes(), "{} {v}", type_name::<$ty>());
            }
        )*};
    }
    check!(u16, u32, u64, u128, i16, i32, i64, i128);
}

#[test]
fn single_bytes_round_trip_as_themselves() {
    let all_u8: Vec<u8> = (0..=u8::MAX).collect();
    assert_eq!(round_trip(&all_u8), all_u8);
    assert_eq!(u8::parse_bytes_to_slice(&all_u8).unwrap(), &all_u8[..]);

    let all_i8: Vec<i8> = (i8::MIN..=i8::MAX).collect();
    assert_eq!(round_trip(&all_i8), all_i8);

    assert_eq!(
        round_trip(&[false, true, true, false]),
        [false, true, true, false]
    );
}

#[test]
fn floats_round_trip_bit_exactly() {
    let f32_bits: &[u32] = &[
        0x0000_0000, // 0.0
        0x8000_0000, // -0.0
        0x3F80_0000, // 1.0
        0x0000_0001, // smallest subnormal
        0x0080_0000, // MIN_POSITIVE
        0x7F7F_FFFF, // MAX
        0xFF7F_FFFF, // MIN
        0x7F80_0000, // infinity
        0xFF80_0000, // negative infinity
        0x7FC0_0000, // quiet NaN
        0x7FC1_2345, // quiet NaN with payload
        0x7F80_0001, // signalling NaN
        0xFFC0_0001, // negative NaN with payload
    ];
    let values: Vec<f32> = f32_bits.iter().map(|&b| f32::from_bits(b)).collect();
    let back: Vec<u32> = round_trip(&values).iter().map(|v| v.to_bits()).collect();
    assert_eq!(back, f32_bits);
    assert_eq!(1.0_f32.to_unaligned().0, [0x00, 0x00, 0x80, 0x3F]);

    let f64_bits: &[u64] = &[
        0x0000_0000_0000_0000,
        0x8000_0000_0000_0000,
        0x3FF0_0000_0000_0000,
        0x0000_0000_0000_0001,
        0x7FEF_FFFF_FFFF_FFFF,
        0xFFEF_FFFF_FFFF_FFFF,
        0x7FF0_0000_0000_0000,
        0xFFF0_0000_0000_0000,
        0x7FF8_0000_0000_0000,
        0x7FF8_DEAD_BEEF_0001,
        0x7FF0_0000_0000_0001,
        0xFFF8_0000_0000_0001,
    ];
    let values: Vec<f64> = f64_bits.iter().map(|&b| f64::from_bits(b)).collect();
    let back: Vec<u64> = round_trip(&values).iter().map(|v| v.to_bits()).collect();
    assert_eq!(back, f64_bits);
}

#[test]
fn chars_round_trip_as_three_little_endian_bytes() {
    let cases: &[(char, [u8; 3])] = &[
        ('\0', [0x00, 0x00, 0x00]),
        ('a', [0x61, 0x00, 0x00]),
        ('é', [0xE9, 0x00, 0x00]),
        ('\u{D7FF}', [0xFF, 0xD7, 0x00]), // last scalar before the surrogates
        ('\u{E000}', [0x00, 0xE0, 0x00]), // first scalar after them
        ('\u{FFFF}', [0xFF, 0xFF, 0x00]),
        ('\u{1F600}', [0x00, 0xF6, 0x01]),
        ('\u{10FFFF}', [0xFF, 0xFF, 0x10]), // char::MAX
    ];
    for &(c, bytes) in cases {
        assert_eq!(CharULE::slice_as_bytes(&[c.to_unaligned()]), bytes, "{c:?}");
        assert_eq!(CharULE::from_char(c).to_char(), c);
    }
    let chars: Vec<char> = cases.iter().map(|&(c, _)| c).collect();
    assert_eq!(round_trip(&chars), chars);
    assert_eq!(format!("{:?}", 'x'.to_unaligned()), "CharULE('x')");
}

#[test]
fn arrays_round_trip_element_wise() {
    let values = [[1_u16, u16::MAX, 0x0102], [0, 7, 8]];
    assert_eq!(round_trip(&values), values);
    let unaligned = [0x0102_u16, 0x0304].to_unaligned();
    assert_eq!(
        <[UnalignedLE<2>; 2]>::slice_as_bytes(&[unaligned]),
        [2, 1, 4, 3]
    );

    let words = [['q', '\u{10FFFF}'], ['\0', 'é']];
    assert_eq!(round_trip(&words), words);
}

#[test]
fn empty_input_parses_to_an_empty_slice() {
    assert!(u8::parse_bytes_to_slice(&[]).unwrap().is_empty());
    assert!(bool::parse_bytes_to_slice(&[]).unwrap().is_empty());
    assert!(UnalignedLE::<8>::parse_bytes_to_slice(&[])
        .unwrap()
        .is_empty());
    assert!(CharULE::parse_bytes_to_slice(&[]).unwrap().is_empty());
    assert!(<[CharULE; 4]>::parse_bytes_to_slice(&[])
        .unwrap()
        .is_empty());
    // Zero-sized types have no bytes to split, only the empty slice.
    assert!(<[u8; 0]>::parse_bytes_to_slice(&[]).unwrap().is_empty());
    assert!(UnalignedLE::<0>::parse_bytes_to_slice(&[])
        .unwrap()
        .is_empty());
    assert!(<[UnalignedLE<2>; 0]>::slice_as_bytes(&[[], [], []]).is_empty());
}

/// A validator with the name of the type it checks.
type Validator = (fn(&[u8]) -> Result<(), UleError>, &'static str);

fn validator<T: ULE>() -> Validator {
    (T::validate_bytes, type_name::<T>())
}

#[test]
fn lengths_that_are_not_whole_values_are_rejected() {
    let cases: &[(Validator, usize)] = &[
        (validator::<UnalignedLE<2>>(), 1),
        (validator::<UnalignedLE<2>>(), 5),
        (validator::<UnalignedLE<4>>(), 7),
        (validator::<UnalignedLE<16>>(), 15),
        (validator::<UnalignedLE<16>>(), 17),
        (validator::<CharULE>(), 1),
        (validator::<CharULE>(), 4),
        // A whole number of u16 but not of [u16; 3].
        (validator::<[UnalignedLE<2>; 3]>(), 8),
        (validator::<[CharULE; 2]>(), 9),
        (validator::<[u8; 0]>(), 1),
        (validator::<UnalignedLE<0>>(), 3),
    ];
    for &((validate, ty), len) in cases {
        let bytes = vec![0_u8; len];
        let err = validate(&bytes).unwrap_err();
        assert_eq!(
            err,
            UleError::InvalidLength { ty, len },
            "{ty} with {len} bytes"
        );
        assert_eq!(
            err.to_string(),
            format!("invalid length {len} for slice of type {ty}")
        );
    }
}

#[test]
fn invalid_values_are_rejected_wherever_they_are() {
    let bool_ty = type_name::<bool>();
    let char_ty = type_name::<CharULE>();
    let cases: &[(Validator, &[u8], &str)] = &[
        (validator::<bool>(), &[2], bool_ty),
        (validator::<bool>(), &[0, 1, 0xFF], bool_ty),
        (validator::<bool>(), &[0x80, 0], bool_ty),
        (validator::<CharULE>(), &[0x00, 0xD8, 0x00], char_ty), // first surrogate
        (validator::<CharULE>(), &[0xFF, 0xDF, 0x00], char_ty), // last surrogate
        (validator::<CharULE>(), &[0x00, 0x00, 0x11], char_ty), // just above char::MAX
        (validator::<CharULE>(), &[0xFF, 0xFF, 0xFF], char_ty),
        (
            validator::<CharULE>(),
            &[0x61, 0, 0, 0x00, 0xDC, 0x00, 0x62, 0, 0],
            char_ty,
        ),
        // Arrays report the element that failed.
        (validator::<[bool; 2]>(), &[1, 1, 0, 3], bool_ty),
        (
            validator::<[CharULE; 2]>(),
            &[0x61, 0, 0, 0x00, 0x00, 0x20],
            char_ty,
        ),
    ];
    for &((validate, name), bytes, ty) in cases {
        let err = validate(bytes).unwrap_err();
        assert_eq!(err, UleError::ParseError { ty }, "{name} from {bytes:02X?}");
        assert_eq!(
            err.to_string(),
            format!("could not parse bytes as type {ty}")
        );
    }
}

#[test]
fn parsing_reads_in_place_at_any_offset() {
    let buf: Vec<u8> = (0..64).collect();
    for offset in 0..16 {
        let bytes = &buf[offset..offset + 48];
        let words = UnalignedLE::<8>::parse_bytes_to_slice(bytes).unwrap();
        assert_eq!(words.as_ptr().cast::<u8>(), bytes.as_ptr());
        assert_eq!(UnalignedLE::<8>::slice_as_bytes(words), bytes);
        let first = u64::from_unaligned(words[0]);
        assert_eq!(first, u64::from_le_bytes(bytes[..8].try_into().unwrap()));

        let wide = <u128 as AsULE>::ULE::parse_bytes_to_slice(bytes).unwrap();
        assert_eq!(wide.len(), 3);
        assert_eq!(
            u128::from_unaligned(wide[2]),
            u128::from_le_bytes(bytes[32..].try_into().unwrap())
        );
    }
}

#[test]
fn errors_name_their_type_and_kind() {
    let length = UleError::invalid_length::<[u32]>(7);
    assert_eq!(
        length,
        UleError::InvalidLength {
            ty: "[u32]",
            len: 7
        }
    );
    assert_eq!(length.type_name(), "[u32]");
    assert_eq!(
        length.to_string(),
        "invalid length 7 for slice of type [u32]"
    );

    let parse = UleError::parse::<str>();
    assert_eq!(parse, UleError::ParseError { ty: "str" });
    assert_eq!(parse.type_name(), "str");
    assert_eq!(parse.to_string(), "could not parse bytes as type str");

    assert_eq!(
        UleError::length::<CharULE>(4),
        UleError::invalid_length::<CharULE>(4)
    );
    assert_ne!(length, parse);
    let boxed: Box<dyn std::error::Error> = Box::new(parse.clone());
    assert_eq!(boxed.to_string(), parse.to_string());
}
