//! derive(ULE) on real structs: what the generated validator accepts and rejects.

use quorvec::ule::{AsULE, UleError, ULE};
use quorvec_derive_tests::{FromMacro, Nested, Pair, Raw, ThroughMeta, Triple, WithWhere, Wrapper};

fn pair_bytes(a: u8, b: u32) -> Vec<u8> {
    let mut v = vec![a];
    v.extend_from_slice(&b.to_le_bytes());
    v
}

#[test]
fn valid_slices_are_accepted_and_read_back() {
    let bytes: Vec<u8> = [pair_bytes(1, 10), pair_bytes(2, 0xDEAD_BEEF)].concat();
    let pairs = Pair::parse_bytes_to_slice(&bytes).expect("valid");
    assert_eq!(pairs.len(), 2);
    assert_eq!(pairs[1].a, 2);
    assert_eq!(u32::from_unaligned(pairs[1].b), 0xDEAD_BEEF);
    assert_eq!(Pair::slice_as_bytes(pairs), &bytes[..]);

    let wrapped = Wrapper::parse_bytes_to_slice(&[1, 2, 3, 4]).expect("valid");
    assert_eq!(u16::from_unaligned(wrapped[1].0), 0x0403);
}

#[test]
fn every_element_is_validated() {
    // Triple is (u8, bool, char): the second element has bool byte 2.
    let good = [7, 1, b'a', 0, 0];
    let bad = [7, 2, b'a', 0, 0];
    let three: Vec<u8> = [good, bad, good].concat();
    assert!(matches!(
        Triple::parse_bytes_to_slice(&three),
        Err(UleError::ParseError { .. })
    ));
    // An invalid char (a surrogate) in the last element.
    let surrogate = [7, 1, 0x00, 0xD8, 0x00];
    let tail_bad: Vec<u8> = [good, good, surrogate].concat();
    assert!(Triple::parse_bytes_to_slice(&tail_bad).is_err());
    assert_eq!(
        Triple::parse_bytes_to_slice(&[good, good].concat()).map(<[Triple]>::len),
        Ok(2)
    );
}

#[test]
fn lengths_that_are_not_a_multiple_are_rejected_first() {
    // The bool byte 9 is invalid too, but the length is checked before any field.
    let bytes = [0u8, 9, b'a', 0, 0, 1];
    assert_eq!(
        Triple::validate_bytes(&bytes),
        Err(UleError::length::<Triple>(6))
    );
    assert_eq!(
        Pair::validate_bytes(&[0; 4]),
        Err(UleError::length::<Pair>(4))
    );
}

#[test]
fn empty_slices_are_valid() {
    assert_eq!(Pair::parse_bytes_to_slice(&[]).map(<[Pair]>::len), Ok(0));
    assert_eq!(Nested::validate_bytes(&[]), Ok(()));
}

#[test]
fn nested_and_macro_declared_structs_validate_their_fields() {
    let mut nested = pair_bytes(1, 2);
    nested.extend_from_slice(&[3, 0, b'z', 0, 0, 1, 0, 2, 0]);
    assert!(Nested::parse_bytes_to_slice(&nested).is_ok());
    nested[6] = 5; // the Triple's bool
    assert!(matches!(
        Nested::validate_bytes(&nested),
        Err(UleError::ParseError { .. })
    ));

    assert!(FromMacro::parse_bytes_to_slice(&[1, 0x34, 0x12]).is_ok());
    assert!(FromMacro::parse_bytes_to_slice(&[3, 0x34, 0x12]).is_err());
    assert!(WithWhere::parse_bytes_to_slice(&[1, 2, 3]).is_ok());
    assert_eq!(
        Raw::parse_bytes_to_slice(&[7, 1, 0]).map(|r| r[0].r#type),
        Ok(7)
    );
    assert!(Raw::parse_bytes_to_slice(&[7, 1, 2]).is_err());
    assert!(ThroughMeta::parse_bytes_to_slice(&[1, 0]).is_ok());
    assert!(ThroughMeta::parse_bytes_to_slice(&[2]).is_err());
}
