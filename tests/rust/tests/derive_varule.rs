//! derive(VarULE) on real structs: parsing, reading back and rejection.

use quorvec::ule::{AsULE, UleError, VarULE};
use quorvec_derive_tests::{Bytes, Named, OnlyTail, Outer, Pair, Pairs, VarThroughMeta};

fn named_bytes(id: u32, flag: u8, name: &[u8]) -> Vec<u8> {
    let mut v = id.to_le_bytes().to_vec();
    v.push(flag);
    v.extend_from_slice(name);
    v
}

#[test]
fn named_struct_with_str_tail_reads_back() {
    let bytes = named_bytes(42, 1, "héllo".as_bytes());
    let named = Named::parse_bytes(&bytes).expect("valid");
    assert_eq!(u32::from_unaligned(named.id), 42);
    assert!({ named.flag });
    assert_eq!(&named.name, "héllo");
    assert_eq!(named.as_bytes(), &bytes[..]);
    assert_eq!(core::mem::size_of_val(named), bytes.len());
    assert_eq!(&named.to_boxed().name, "héllo");

    let empty_tail = named_bytes(7, 0, b"");
    assert_eq!(&Named::parse_bytes(&empty_tail).expect("valid").name, "");
}

#[test]
fn tuple_struct_and_tail_only_struct_read_back() {
    let bytes = [1u8, 2, 3, 4, 5];
    let b = Bytes::parse_bytes(&bytes).expect("valid");
    assert_eq!((b.0, b.1, &b.2), (1, 2, &[3u8, 4, 5][..]));
    assert_eq!(b.as_bytes(), &bytes[..]);
    assert_eq!(&Bytes::parse_bytes(&[9, 8]).expect("valid").2, &[] as &[u8]);

    let through = VarThroughMeta::parse_bytes(b"\x01ok").expect("valid");
    assert_eq!(&through.rest, "ok");
    assert!(VarThroughMeta::parse_bytes(b"\x02ok").is_err());

    let only = OnlyTail::parse_bytes(b"tail").expect("valid");
    assert_eq!(&only.text, "tail");
    assert_eq!(only.as_bytes(), b"tail");
}

#[test]
fn nested_tails_read_back() {
    let mut bytes = vec![9u8];
    bytes.extend(named_bytes(5, 0, b"inner"));
    let outer = Outer::parse_bytes(&bytes).expect("valid");
    assert_eq!(outer.tag, 9);
    assert_eq!(&outer.inner.name, "inner");
    assert_eq!(outer.as_bytes(), &bytes[..]);

    let mut pairs = vec![2u8, 0];
    pairs.extend([1, 1, 0, 0, 0, 2, 2, 0, 0, 0]);
    let p: &Pairs = Pairs::parse_bytes(&pairs).expect("valid");
    let list: &[Pair] = &p.pairs;
    assert_eq!(list.len(), 2);
    assert_eq!(u32::from_unaligned(list[1].b), 2);
}

#[test]
fn invalid_bytes_are_rejected() {
    // Shorter than the fixed-size prefix.
    for len in 0..5 {
        assert_eq!(
            Named::parse_bytes(&named_bytes(1, 1, b"")[..len]).err(),
            Some(UleError::parse::<Named>()),
            "prefix of {len} bytes"
        );
    }
    assert!(Bytes::parse_bytes(&[1]).is_err());
    // An invalid prefix field (bool byte 2).
    assert!(Named::parse_bytes(&named_bytes(1, 2, b"ok")).is_err());
    // An invalid tail: bad UTF-8, at the top and one level down.
    assert!(Named::parse_bytes(&named_bytes(1, 1, &[0xff, 0xfe])).is_err());
    assert!(OnlyTail::parse_bytes(&[0xc3]).is_err());
    let mut outer = vec![0u8];
    outer.extend(named_bytes(1, 1, &[b'a', 0x80]));
    assert!(Outer::parse_bytes(&outer).is_err());
    // A slice tail whose length is not a multiple of its element.
    assert!(matches!(
        Pairs::parse_bytes(&[0, 0, 1, 2, 3]),
        Err(UleError::InvalidLength { .. })
    ));
}
