//! `MultiFieldsULE`: encoding and reading `N` fields, corrupted indexes, and
//! the checks that keep encoders inside their buffer.

use std::panic::catch_unwind;

use quorvec::ule::{encode_varule_to_box, MultiFieldsULE, UleError, VarULE};
use quorvec::vecs::{Index16, Index32, VarQuorVecFormat};

/// Encodes byte-string fields as the generated encoders do.
fn encode<const N: usize, F: VarQuorVecFormat>(fields: [&[u8]; N]) -> Vec<u8> {
    let lengths = fields.map(<[u8]>::len);
    let mut buf = vec![0; MultiFieldsULE::<N, F>::compute_encoded_len_for(lengths)];
    let multi = MultiFieldsULE::<N, F>::new_from_lengths_partially_initialized(lengths, &mut buf);
    for (i, field) in fields.iter().enumerate() {
        // SAFETY: `i < N`.
        unsafe { multi.set_field_at::<[u8], [u8]>(i, field) };
    }
    buf
}

/// Parses `bytes` as the generated validators do and reads every field back.
fn decode<const N: usize, F: VarQuorVecFormat>(bytes: &[u8]) -> Result<Vec<&[u8]>, UleError> {
    let multi = MultiFieldsULE::<N, F>::parse_bytes(bytes)?;
    // SAFETY: every index is below `N`, and each field is read as the type it
    // was validated as.
    unsafe {
        (0..N).try_for_each(|i| multi.validate_field::<[u8]>(i))?;
        Ok((0..N).map(|i| multi.get_field::<[u8]>(i)).collect())
    }
}

fn round_trip<const N: usize, F: VarQuorVecFormat>(fields: [&[u8]; N]) {
    let bytes = encode::<N, F>(fields);
    assert_eq!(decode::<N, F>(&bytes).unwrap(), fields, "{fields:?}");
    let multi = MultiFieldsULE::<N, F>::parse_bytes(&bytes).unwrap();
    assert_eq!(
        encode_varule_to_box::<_, MultiFieldsULE<N, F>>(multi).as_bytes(),
        bytes
    );
    assert_eq!(multi.to_boxed().as_bytes(), bytes);
}

#[test]
fn fields_round_trip_in_both_formats() {
    fn both<const N: usize>(fields: [&[u8]; N]) {
        round_trip::<N, Index16>(fields);
        round_trip::<N, Index32>(fields);
    }
    both([]);
    both([b"only"]);
    both([b""]);
    both([b"ab", b"cde"]);
    both([b"", b""]);
    both([b"a", b"", b"bc", b"", b"\xFF"]);
    let big = vec![7; 70_000];
    round_trip::<2, Index32>([&big, &big]);

    // Offsets of fields 1 and 2, then the fields; one field has no index.
    assert_eq!(
        encode::<3, Index16>([b"ab", b"", b"c"]),
        [2, 0, 2, 0, b'a', b'b', b'c']
    );
    assert_eq!(
        encode::<2, Index32>([b"ab", b"c"]),
        [2, 0, 0, 0, b'a', b'b', b'c']
    );
    assert_eq!(encode::<1, Index16>([b"ab"]), *b"ab");
}

#[test]
fn fields_are_typed_by_their_reader() {
    let bytes = encode::<2, Index16>([b"text", &[1, 0, 2]]);
    let multi = MultiFieldsULE::<2, Index16>::parse_bytes(&bytes).unwrap();
    // SAFETY: both indexes are below 2; fields are only read after passing validation.
    unsafe {
        assert_eq!(multi.validate_field::<str>(0), Ok(()));
        assert_eq!(multi.get_field::<str>(0), "text");
        assert_eq!(multi.validate_field::<str>(1), Ok(()));
        assert_eq!(
            multi.validate_field::<[bool]>(1),
            Err(UleError::parse::<bool>())
        );
        assert_eq!(
            multi.validate_field::<[quorvec::ule::UnalignedLE<2>]>(1),
            Err(UleError::length::<quorvec::ule::UnalignedLE<2>>(3))
        );
    }
}

#[test]
fn corrupted_indexes_are_rejected() {
    type Three = MultiFieldsULE<3, Index16>;
    let good = [2, 0, 3, 0, b'a', b'b', b'c'];
    assert_eq!(
        decode::<3, Index16>(&good).unwrap(),
        [&b"ab"[..], b"c", b""]
    );
    let cases: &[(&[u8], UleError)] = &[
        (&[2, 0, 3], UleError::invalid_length::<Three>(3)), // shorter than the index
        (&[], UleError::invalid_length::<Three>(0)),        // no index at all
        (&[3, 0, 2, 0, b'a', b'b', b'c'], UleError::parse::<Three>()), // out of order
        (&[2, 0, 4, 0, b'a', b'b', b'c'], UleError::parse::<Three>()), // past the end
        (&[9, 0, 9, 0, b'a', b'b', b'c'], UleError::parse::<Three>()), // both past the end
    ];
    for (bytes, want) in cases {
        assert_eq!(
            decode::<3, Index16>(bytes).err().as_ref(),
            Some(want),
            "{bytes:?}"
        );
    }
    assert_eq!(decode::<0, Index16>(&[]).unwrap(), Vec::<&[u8]>::new());
    assert_eq!(
        decode::<0, Index16>(&[0]),
        Err(UleError::invalid_length::<MultiFieldsULE<0, Index16>>(1))
    );
}

#[test]
fn encoders_stay_inside_their_buffer() {
    let max = u16::MAX as usize;
    assert_eq!(
        MultiFieldsULE::<2, Index16>::compute_encoded_len_for([max, 5]),
        2 + max + 5
    );
    assert_eq!(
        MultiFieldsULE::<2, Index16>::compute_encoded_len_for([1, max * 2]),
        2 + 1 + max * 2,
        "the last field may run on"
    );

    let message = |f: fn()| {
        let payload = catch_unwind(f).unwrap_err();
        payload
            .downcast_ref::<String>()
            .cloned()
            .unwrap_or_default()
    };
    let too_large = message(|| {
        MultiFieldsULE::<2, Index16>::compute_encoded_len_for([u16::MAX as usize + 1, 0]);
    });
    assert!(
        too_large.contains("do not fit the Index16 index format"),
        "{too_large}"
    );

    let wrong_buffer = message(|| {
        let mut buf = [0; 4];
        MultiFieldsULE::<2, Index16>::new_from_lengths_partially_initialized([1, 2], &mut buf);
    });
    assert!(
        wrong_buffer.contains("output buffer length does not match"),
        "{wrong_buffer}"
    );

    let wrong_value = message(|| {
        let mut buf = [0; 5];
        let multi =
            MultiFieldsULE::<2, Index16>::new_from_lengths_partially_initialized([1, 2], &mut buf);
        // SAFETY: 1 < 2.
        unsafe { multi.set_field_at::<str, str>(1, "abc") };
    });
    assert!(
        wrong_value.contains("field 1 was given another length"),
        "{wrong_value}"
    );
}
