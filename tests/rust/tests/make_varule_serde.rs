//! serde on #[make_varule] companions: human-readable formats see the struct,
//! binary formats the companion's bytes, borrowed without copying.

use std::borrow::Cow;

use quorvec::ule::{encode_varule_to_box, VarULE};
use quorvec::{QuorVec, VarQuorVec};
use quorvec_derive_tests::{Entry, EntryULE};
use serde_test::{
    assert_de_tokens, assert_de_tokens_error, assert_ser_tokens, assert_tokens, Configure, Token,
};

/// The companion bytes of `sample()`: key; the start offsets of fields 1
/// and 2; "run", two u32 counts, a one-element list.
const SAMPLE_BYTES: &[u8] = &[
    7, 0, 3, 0, 11, 0, b'r', b'u', b'n', 5, 0, 0, 0, 6, 0, 0, 0, 1, 0, b'm', b'o', b'v', b'e',
];
/// The same with field 1's offset past the end.
const CORRUPTED_BYTES: &[u8] = &[
    7, 0, 0xFF, 0, 11, 0, b'r', b'u', b'n', 5, 0, 0, 0, 6, 0, 0, 0, 1, 0, b'm', b'o', b'v', b'e',
];

fn sample() -> Entry<'static> {
    Entry {
        key: 7,
        word: Cow::Borrowed("run"),
        counts: QuorVec::from(&[5u32, 6][..]),
        senses: VarQuorVec::from(&["move"][..]),
    }
}

#[test]
fn json_sees_the_struct() {
    let original = sample();
    let boxed: Box<EntryULE> = encode_varule_to_box(&original);
    let json = serde_json::to_string(&*boxed).unwrap();
    assert_eq!(json, serde_json::to_string(&original).unwrap());
    assert_eq!(
        json,
        r#"{"key":7,"word":"run","counts":[5,6],"senses":["move"]}"#
    );
    let read: Box<EntryULE> = serde_json::from_str(&json).unwrap();
    assert_eq!(read, boxed);
    assert_eq!(Entry::from(&*read), original);
    // A human-readable format has no bytes to lend.
    let err = serde_json::from_str::<&EntryULE>(&json).unwrap_err();
    assert_eq!(
        err.to_string(),
        "&EntryULE can only deserialize in zero-copy ways"
    );
}

#[test]
fn bincode_sees_the_bytes_and_lends_them() {
    let boxed: Box<EntryULE> = encode_varule_to_box(&sample());
    let encoded = bincode::serialize(&*boxed).unwrap();
    // A byte string: its length, then the companion's bytes.
    assert_eq!(encoded[..8], (boxed.as_bytes().len() as u64).to_le_bytes());
    assert_eq!(&encoded[8..], boxed.as_bytes());

    let borrowed: &EntryULE = bincode::deserialize(&encoded).unwrap();
    assert_eq!(borrowed, &*boxed);
    assert!(
        std::ptr::addr_eq(borrowed.as_bytes(), &encoded[8..]),
        "zero-copy"
    );
    let owned: Box<EntryULE> = bincode::deserialize(&encoded).unwrap();
    assert_eq!(owned, boxed);

    // Bytes that fail validation are a deserialization error.
    let mut corrupted = encoded.clone();
    corrupted[8 + 6] = 0xFF; // inside "run"
    let expected = EntryULE::parse_bytes(&corrupted[8..])
        .unwrap_err()
        .to_string();
    let err = bincode::deserialize::<&EntryULE>(&corrupted).unwrap_err();
    assert_eq!(err.to_string(), expected);
    assert!(bincode::deserialize::<Box<EntryULE>>(&corrupted).is_err());
}

#[test]
fn readable_and_compact_tokens() {
    let boxed: Box<EntryULE> = encode_varule_to_box(&sample());
    assert_tokens(
        &boxed.to_boxed().readable(),
        &[
            Token::Struct {
                name: "Entry",
                len: 4,
            },
            Token::Str("key"),
            Token::U16(7),
            Token::Str("word"),
            Token::BorrowedStr("run"),
            Token::Str("counts"),
            Token::Seq { len: Some(2) },
            Token::U32(5),
            Token::U32(6),
            Token::SeqEnd,
            Token::Str("senses"),
            Token::Seq { len: Some(1) },
            Token::BorrowedStr("move"),
            Token::SeqEnd,
            Token::StructEnd,
        ],
    );

    assert_eq!(boxed.as_bytes(), SAMPLE_BYTES);
    assert_ser_tokens(&boxed.to_boxed().compact(), &[Token::Bytes(SAMPLE_BYTES)]);
    assert_de_tokens(
        &boxed.to_boxed().compact(),
        &[Token::BorrowedBytes(SAMPLE_BYTES)],
    );
    let borrowed = EntryULE::parse_bytes(SAMPLE_BYTES).unwrap();
    assert_de_tokens(&borrowed.compact(), &[Token::BorrowedBytes(SAMPLE_BYTES)]);

    assert_de_tokens_error::<serde_test::Readable<&EntryULE>>(
        &[],
        "&EntryULE can only deserialize in zero-copy ways",
    );
    let expected = EntryULE::parse_bytes(CORRUPTED_BYTES)
        .unwrap_err()
        .to_string();
    assert_de_tokens_error::<serde_test::Compact<&EntryULE>>(
        &[Token::BorrowedBytes(CORRUPTED_BYTES)],
        &expected,
    );
}
