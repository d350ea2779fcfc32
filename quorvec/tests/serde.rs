//! Serialization of the containers: values for human-readable formats, bytes
//! (borrowed where the input allows) for the others.
#![cfg(feature = "serde")]

use quorvec::vecs::Index32;
use quorvec::{QuorVec, VarQuorCow, VarQuorVec};
use serde_test::{assert_de_tokens, assert_de_tokens_error, assert_tokens, Configure, Token};

#[test]
fn human_readable_formats_see_the_values() {
    let numbers = QuorVec::<u32>::from(&[1, 70_000][..]);
    let words = VarQuorVec::<str>::from(&["a", "bc"][..]);
    let bytes = VarQuorVec::<[u8], Index32>::from(&[&[1u8, 2][..]][..]);
    let word = VarQuorCow::<str>::from("text");

    assert_eq!(serde_json::to_string(&numbers).unwrap(), "[1,70000]");
    assert_eq!(serde_json::to_string(&words).unwrap(), r#"["a","bc"]"#);
    assert_eq!(serde_json::to_string(&bytes).unwrap(), "[[1,2]]");
    assert_eq!(serde_json::to_string(&word).unwrap(), r#""text""#);

    assert_eq!(
        serde_json::from_str::<QuorVec<u32>>("[1,70000]").unwrap(),
        numbers
    );
    assert_eq!(
        serde_json::from_str::<VarQuorVec<str>>(r#"["a","bc"]"#).unwrap(),
        words
    );
    assert_eq!(
        serde_json::from_str::<VarQuorVec<[u8], Index32>>("[[1,2]]").unwrap(),
        bytes
    );
    assert_eq!(
        serde_json::from_str::<VarQuorCow<str>>(r#""text""#).unwrap(),
        word
    );

    assert_tokens(
        &numbers.readable(),
        &[
            Token::Seq { len: Some(2) },
            Token::U32(1),
            Token::U32(70_000),
            Token::SeqEnd,
        ],
    );
}

#[test]
fn binary_formats_see_the_bytes_and_borrow_them() {
    let numbers = QuorVec::<u32>::from(&[1, 70_000][..]);
    let words = VarQuorVec::<str>::from(&["a", "bc"][..]);
    let word = VarQuorCow::<str>::from("text");

    let encoded = bincode::serialize(&numbers).unwrap();
    assert!(encoded.ends_with(numbers.as_bytes()));
    let decoded: QuorVec<u32> = bincode::deserialize(&encoded).unwrap();
    assert!(!decoded.is_owned(), "read in place from the input");
    assert_eq!(decoded, numbers);

    let encoded = bincode::serialize(&words).unwrap();
    let decoded: VarQuorVec<str> = bincode::deserialize(&encoded).unwrap();
    assert!(!decoded.is_owned());
    assert_eq!(decoded.as_bytes(), words.as_bytes());

    let encoded = bincode::serialize(&word).unwrap();
    let decoded: VarQuorCow<str> = bincode::deserialize(&encoded).unwrap();
    assert!(!decoded.is_owned());
    assert_eq!(decoded, word);
}

#[test]
fn bytes_that_cannot_be_borrowed_are_copied_and_validated() {
    assert_de_tokens(
        &QuorVec::<u16>::from(&[1, 2][..]).compact(),
        &[Token::Bytes(&[1, 0, 2, 0])],
    );
    assert_de_tokens(
        &QuorVec::<u16>::from(&[1, 2][..]).compact(),
        &[Token::BorrowedBytes(&[1, 0, 2, 0])],
    );
    assert_de_tokens(
        &VarQuorVec::<str>::from(&["ab"][..]).compact(),
        &[Token::Bytes(&[1, 0, b'a', b'b'])],
    );
    assert_de_tokens(
        &VarQuorCow::<str>::from("ab").compact(),
        &[Token::Bytes(b"ab")],
    );

    assert_de_tokens_error::<serde_test::Compact<QuorVec<u16>>>(
        &[Token::Bytes(&[1, 0, 2])],
        &format!(
            "invalid length 3 for slice of type {}",
            core::any::type_name::<quorvec::ule::UnalignedLE<2>>()
        ),
    );
    assert_de_tokens_error::<serde_test::Compact<VarQuorVec<str>>>(
        &[Token::BorrowedBytes(&[0, 0])],
        &format!(
            "could not parse bytes as type {}",
            core::any::type_name::<quorvec::VarQuorSlice<str>>()
        ),
    );
    assert_de_tokens_error::<serde_test::Compact<VarQuorCow<str>>>(
        &[Token::Bytes(b"\xFF")],
        "could not parse bytes as type str",
    );
}

#[test]
fn generated_code_reaches_serde_through_the_runtime() {
    fn is_serialize<T: quorvec::__quorvec_internal_reexport::serde::Serialize + ?Sized>() {}
    is_serialize::<QuorVec<u8>>();
}
