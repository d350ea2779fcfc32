//! Dynamically sized types: parsing in place, byte views and boxed copies.

use core::any::type_name;
use core::mem::size_of_val;

use quorvec::ule::{AsULE, CharULE, UleError, UnalignedLE, VarULE, ULE};

/// A user type wrapping `str`: a wide pointer that is not a slice of `ULE`.
#[repr(transparent)]
#[derive(Debug, PartialEq, Eq)]
struct Label(str);

// SAFETY: transparent over `str`, so it inherits `str`'s layout and validation.
unsafe impl VarULE for Label {
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        str::validate_bytes(bytes).map_err(|_| UleError::parse::<Label>())
    }

    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Label {
        // SAFETY: the caller has validated `bytes` as UTF-8; `Label` is
        // transparent over `str`, so the pointer cast keeps address and length.
        unsafe { &*(str::from_bytes_unchecked(bytes) as *const str as *const Label) }
    }
}

/// A sized type read through `VarULE`: its pointers are thin.
#[repr(transparent)]
#[derive(Debug, PartialEq, Eq)]
struct Tag([u8; 4]);

// SAFETY: transparent over `[u8; 4]`; `validate_bytes` accepts exactly 4 bytes.
unsafe impl VarULE for Tag {
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        if bytes.len() == 4 {
            Ok(())
        } else {
            Err(UleError::length::<Tag>(bytes.len()))
        }
    }

    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Tag {
        // SAFETY: the caller has validated that `bytes` has 4 bytes, and `Tag`
        // has alignment 1.
        unsafe { &*bytes.as_ptr().cast::<Tag>() }
    }
}

/// Parses `bytes` as `T` and checks the result is `bytes` itself, not a copy.
fn parse_in_place<T: VarULE + ?Sized>(bytes: &[u8]) -> &T {
    let value = T::parse_bytes(bytes).unwrap_or_else(|e| panic!("{bytes:02X?}: {e}"));
    assert_eq!((value as *const T).cast::<u8>(), bytes.as_ptr());
    assert_eq!(size_of_val(value), bytes.len());
    let back = value.as_bytes();
    assert_eq!((back.as_ptr(), back.len()), (bytes.as_ptr(), bytes.len()));
    value
}

/// Boxes `value` and checks the box is an independent copy of the same bytes.
fn box_copy<T: VarULE + ?Sized>(value: &T) -> Box<T> {
    let boxed = value.to_boxed();
    assert_eq!(boxed.as_bytes(), value.as_bytes());
    assert_eq!(size_of_val(&*boxed), size_of_val(value));
    if size_of_val(value) != 0 {
        assert_ne!(boxed.as_bytes().as_ptr(), value.as_bytes().as_ptr());
    }
    boxed
}

#[test]
fn str_parses_exactly_utf8() {
    for text in ["", "a", "héllo wörld", "\u{10FFFF}\u{0}", "日本語"] {
        assert_eq!(parse_in_place::<str>(text.as_bytes()), text);
    }
    let invalid: &[&[u8]] = &[
        b"\x80",             // lone continuation byte
        b"\xC3",             // truncated two-byte sequence
        b"\xC0\x80",         // overlong NUL
        b"\xED\xA0\x80",     // encoded surrogate
        b"\xF4\x90\x80\x80", // above U+10FFFF
        b"ok\xFF",           // valid prefix, invalid tail
    ];
    for bytes in invalid {
        assert_eq!(
            str::parse_bytes(bytes),
            Err(UleError::ParseError { ty: "str" }),
            "{bytes:02X?}"
        );
    }
}

#[test]
fn str_agrees_with_from_utf8_around_ascii_runs() {
    // ASCII runs up to and past the 4 KiB blocks that validation skips
    // through first, then a tail that may or may not be UTF-8.
    let tails: &[&[u8]] = &[
        b"",
        "é".as_bytes(),
        "中".as_bytes(),
        "😀".as_bytes(),
        "é and more ASCII".as_bytes(),
        b"\xC3",
        b"\x80",
        b"\xE4\xB8",
        b"\xED\xA0\x80",
        b"a\xFF",
    ];
    for prefix in [0, 1, 4095, 4096, 4097, 8191, 8192, 8193] {
        for tail in tails {
            let mut bytes = vec![b'a'; prefix];
            bytes.extend_from_slice(tail);
            let want = core::str::from_utf8(&bytes);
            assert_eq!(
                str::parse_bytes(&bytes).ok(),
                want.ok(),
                "{prefix} ASCII bytes, then {tail:02X?}"
            );
            // The same tail in front of the run: the run is not all the input.
            bytes.rotate_left(prefix);
            assert_eq!(
                str::validate_bytes(&bytes).is_ok(),
                core::str::from_utf8(&bytes).is_ok()
            );
        }
    }
}

#[test]
fn slices_parse_in_place_from_any_offset() {
    let buf: Vec<u8> = (1..=25).collect();
    for offset in 0..5 {
        let words = parse_in_place::<[UnalignedLE<4>]>(&buf[offset..offset + 20]);
        assert_eq!(words.len(), 5);
        let first = u32::from_unaligned(words[0]);
        assert_eq!(
            first,
            u32::from_le_bytes(buf[offset..offset + 4].try_into().unwrap())
        );
    }
    assert!(parse_in_place::<[UnalignedLE<4>]>(&[]).is_empty());
    assert!(parse_in_place::<[[u8; 0]]>(&[]).is_empty());
    let chars = parse_in_place::<[CharULE]>(&[0x61, 0, 0, 0xFF, 0xFF, 0x10]);
    assert_eq!(chars, ['a'.to_unaligned(), char::MAX.to_unaligned()]);
}

#[test]
fn slices_reject_what_their_elements_reject() {
    let cases: &[(Result<(), UleError>, UleError)] = &[
        (
            <[UnalignedLE<4>]>::validate_bytes(&[0; 6]),
            UleError::length::<UnalignedLE<4>>(6),
        ),
        (
            <[CharULE]>::validate_bytes(&[0; 5]),
            UleError::length::<CharULE>(5),
        ),
        (
            <[[u8; 0]]>::validate_bytes(&[0]),
            UleError::invalid_length::<[u8; 0]>(1),
        ),
        (
            <[bool]>::validate_bytes(&[1, 0, 2]),
            UleError::parse::<bool>(),
        ),
        (
            <[CharULE]>::validate_bytes(&[0x00, 0xD8, 0x00]),
            UleError::parse::<CharULE>(),
        ),
    ];
    for (got, want) in cases {
        assert_eq!(got.as_ref().unwrap_err(), want);
    }
    assert!(<[u8]>::parse_bytes(&[0xFF; 3]).is_ok());
}

#[test]
fn boxed_copies_own_their_bytes() {
    for text in ["", "x", "héllo wörld"] {
        let boxed = box_copy(text);
        assert_eq!(&*boxed, text);
        // Writing through the box must not touch the original.
        let mut boxed = boxed;
        boxed.make_ascii_uppercase();
        assert_eq!(&*boxed, text.to_ascii_uppercase());
    }

    let buf: Vec<u8> = (0..=16).collect();
    let words = <[UnalignedLE<8>]>::parse_bytes(&buf[1..]).unwrap();
    assert_eq!(*box_copy(words), *words);
    assert!(box_copy::<[u8]>(&[]).is_empty());
    let zsts: &[[u8; 0]] = &[[], [], []];
    assert_eq!(
        box_copy(zsts).len(),
        3,
        "no bytes to copy, but the length is kept"
    );
    let bools = box_copy(bool::parse_bytes_to_slice(&[1, 0, 1]).unwrap());
    assert_eq!(*bools, [true, false, true]);
}

#[test]
fn user_types_parse_and_box_through_the_provided_methods() {
    let buf = b"#label!";
    let label = parse_in_place::<Label>(&buf[1..6]);
    assert_eq!(&label.0, "label");
    assert_eq!(*box_copy(label), *label);
    assert_eq!(Label::parse_bytes(b"\xFF"), Err(UleError::parse::<Label>()));
    let empty = parse_in_place::<Label>(&[]);
    assert_eq!(&box_copy(empty).0, "");

    let tag = parse_in_place::<Tag>(&buf[3..7]);
    assert_eq!(tag.0, *b"bel!");
    assert_eq!(*box_copy(tag), *tag);
    assert_eq!(
        Tag::parse_bytes(&buf[..5]),
        Err(UleError::InvalidLength {
            ty: type_name::<Tag>(),
            len: 5
        })
    );
}
