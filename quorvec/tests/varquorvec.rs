//! `VarQuorVec` and `VarQuorSlice`: layout, round trips, limits, corrupted
//! indexes, and agreement with a naive decoder on random buffers.

use std::panic::{catch_unwind, AssertUnwindSafe};

use quorvec::ule::{encode_varule_to_box, EncodeAsVarULE, UleError, VarULE};
use quorvec::vecs::{Index16, Index32, VarQuorVecFormat};
use quorvec::{QuorSlice, QuorVec, VarQuorSlice, VarQuorVec};

/// Encodes `elements` both ways, checks they agree, parses the bytes back
/// from an odd address and returns the elements read.
fn round_trip<F: VarQuorVecFormat>(elements: &[&str]) -> Vec<String> {
    let owned = VarQuorVec::<str, F>::from(elements);
    let boxed: Box<VarQuorSlice<str, F>> = encode_varule_to_box(elements);
    assert_eq!(boxed.as_bytes(), owned.as_bytes());
    assert_eq!(
        owned.as_bytes().len(),
        <[&str] as EncodeAsVarULE<VarQuorSlice<str, F>>>::encode_var_ule_len(elements)
    );

    let mut buf = vec![0xEE];
    buf.extend_from_slice(owned.as_bytes());
    let parsed = VarQuorVec::<str, F>::parse_bytes(&buf[1..]).expect("encoded lists parse");
    assert!(!parsed.is_owned());
    assert_eq!(parsed, owned);
    assert_eq!(parsed.len(), elements.len());
    assert_eq!(parsed.first(), elements.first().copied());
    assert_eq!(parsed.last(), elements.last().copied());
    assert_eq!(parsed.get(elements.len()), None);
    let reversed: Vec<&str> = parsed.iter().rev().collect();
    assert!(reversed.iter().rev().eq(elements.iter()));
    parsed.iter().map(String::from).collect()
}

#[test]
fn lists_round_trip_in_both_formats() {
    let many: Vec<String> = (0..300).map(|i| "x".repeat(i % 7)).collect();
    let many: Vec<&str> = many.iter().map(String::as_str).collect();
    let cases: &[&[&str]] = &[
        &[],
        &["one"],
        &[""],
        &["", ""],
        &["ab", "", "c", "héllo"],
        &many,
    ];
    for &elements in cases {
        assert_eq!(round_trip::<Index16>(elements), elements);
        assert_eq!(round_trip::<Index32>(elements), elements);
    }
    assert!(VarQuorVec::<str>::from(&[] as &[&str])
        .as_bytes()
        .is_empty());
}

#[test]
fn the_layout_is_count_then_start_offsets_then_data() {
    let elements = ["ab", "", "c"];
    assert_eq!(
        VarQuorVec::<str, Index16>::from(&elements[..]).as_bytes(),
        [3, 0, 2, 0, 2, 0, b'a', b'b', b'c']
    );
    assert_eq!(
        VarQuorVec::<str, Index32>::from(&elements[..]).as_bytes(),
        [3, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, b'a', b'b', b'c']
    );
    assert_eq!(
        VarQuorVec::<str>::from(&["solo"][..]).as_bytes(),
        [1, 0, b's', b'o', b'l', b'o']
    );
}

#[test]
fn everything_that_encodes_as_the_element_type_builds_a_list() {
    let strings = vec![String::from("a"), String::from("bc")];
    let boxes: Vec<Box<str>> = vec!["a".into(), "bc".into()];
    let expected = VarQuorVec::<str>::from(&["a", "bc"][..]);
    assert_eq!(VarQuorVec::<str>::from(&strings), expected);
    assert_eq!(VarQuorVec::<str>::from(&boxes), expected);
    assert_eq!(
        encode_varule_to_box::<_, VarQuorSlice<str>>(&expected).as_bytes(),
        expected.as_bytes()
    );

    // Lists of lists, and lists of fixed-size lists.
    let nested = VarQuorVec::<VarQuorSlice<str>>::from(&[vec!["a", "b"], vec![], vec!["c"]][..]);
    let bytes = nested.as_bytes().to_vec();
    let read = VarQuorVec::<VarQuorSlice<str>>::parse_bytes(&bytes).unwrap();
    let back: Vec<Vec<&str>> = read.iter().map(|inner| inner.iter().collect()).collect();
    assert_eq!(back, [vec!["a", "b"], vec![], vec!["c"]]);

    let numbers = VarQuorVec::<QuorSlice<u32>>::from(&[vec![1u32, 2], vec![u32::MAX]][..]);
    assert_eq!(numbers.get(1).unwrap().to_vec(), [u32::MAX]);
    let from_quor_vecs = VarQuorVec::<QuorSlice<u32>>::from(
        &[
            QuorVec::from(&[1u32, 2][..]),
            QuorVec::from(&[u32::MAX][..]),
        ][..],
    );
    assert_eq!(from_quor_vecs, numbers);
}

#[test]
fn lists_must_fit_their_index_format() {
    let max = u16::MAX as usize;
    let long = "x".repeat(max);
    let longer = "x".repeat(max + 1);
    let fits: &[&[&str]] = &[&[long.as_str(), "y"], &["y", longer.as_str()]];
    for &elements in fits {
        let list =
            VarQuorVec::<str, Index16>::try_from_elements(elements).expect("the last start fits");
        assert_eq!(list.iter().collect::<Vec<_>>(), elements);
    }
    assert!(VarQuorVec::<str, Index16>::try_from_elements(&[longer.as_str(), "y"]).is_none());
    assert!(VarQuorVec::<str, Index16>::try_from_elements(&vec![""; max]).is_some());
    assert!(VarQuorVec::<str, Index16>::try_from_elements(&vec![""; max + 1]).is_none());
    assert_eq!(
        VarQuorVec::<str, Index32>::from(&vec![""; max + 1]).len(),
        max + 1
    );

    let panic = catch_unwind(|| VarQuorVec::<str, Index16>::from(&vec![""; max + 1])).unwrap_err();
    assert!(panic_message(&panic).contains("do not fit the Index16 index format"));
}

#[test]
fn corrupted_indexes_are_rejected() {
    fn list(bytes: &[u8]) -> Result<Vec<&str>, UleError> {
        VarQuorSlice::<str>::parse_bytes(bytes).map(|s| s.iter().collect())
    }
    let parse = UleError::parse::<VarQuorSlice<str>>();
    let length = |len| UleError::invalid_length::<VarQuorSlice<str>>(len);
    let cases: &[(&[u8], UleError)] = &[
        (&[0, 0], parse.clone()),   // a count of 0 is not the empty list
        (&[1], length(1)),          // half a count
        (&[3, 0, 2, 0], length(4)), // three elements need two offsets
        (&[0xFF, 0xFF], length(2)), // an index far past the end
        (&[3, 0, 2, 0, 1, 0, b'a', b'b', b'c'], parse.clone()), // offsets out of order
        (&[2, 0, 4, 0, b'a', b'b', b'c'], parse.clone()), // offset past the end
        (&[2, 0, 1, 0, b'a', 0xFF], UleError::parse::<str>()), // an element that is no str
    ];
    for (bytes, want) in cases {
        assert_eq!(list(bytes).as_ref(), Err(want), "{bytes:?}");
    }
    assert_eq!(
        list(&[2, 0, 3, 0, b'a', b'b', b'c']),
        Ok(vec!["abc", ""]),
        "offset at the very end"
    );

    let huge = [0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0];
    assert_eq!(
        VarQuorSlice::<[u8], Index32>::parse_bytes(&huge).err(),
        Some(UleError::invalid_length::<VarQuorSlice<[u8], Index32>>(8))
    );
}

/// Decodes a list of byte strings the slow, obvious way; `None` if malformed.
fn naive_decode(bytes: &[u8], width: usize) -> Option<Vec<Vec<u8>>> {
    if bytes.is_empty() {
        return Some(Vec::new());
    }
    let read = |b: &[u8]| {
        b.iter()
            .rev()
            .fold(0usize, |acc, &byte| acc << 8 | byte as usize)
    };
    let count = read(bytes.get(..width)?);
    let index_end = width.checked_add(count.checked_sub(1)?.checked_mul(width)?)?;
    let index = bytes.get(width..index_end)?;
    let data = &bytes[index_end..];
    let mut starts = vec![0];
    starts.extend(index.chunks(width).map(read));
    let ends = starts[1..].iter().copied().chain([data.len()]);
    starts
        .iter()
        .zip(ends)
        .map(|(&start, end)| data.get(start..end).map(<[u8]>::to_vec))
        .collect()
}

/// A small deterministic generator (xorshift).
struct Rng(u64);

impl Rng {
    fn below(&mut self, n: u64) -> u64 {
        self.0 ^= self.0 << 13;
        self.0 ^= self.0 >> 7;
        self.0 ^= self.0 << 17;
        self.0 % n
    }
}

/// A buffer shaped like a list (small count, small offsets), then maybe damaged.
fn random_list_bytes(rng: &mut Rng, width: usize) -> Vec<u8> {
    let mut bytes = Vec::new();
    let count = rng.below(5) as usize;
    for value in std::iter::once(count).chain((1..count).map(|_| rng.below(9) as usize)) {
        bytes.extend_from_slice(&value.to_le_bytes()[..width]);
    }
    bytes.extend((0..rng.below(9)).map(|_| rng.below(256) as u8));
    match rng.below(4) {
        0 if !bytes.is_empty() => bytes.truncate(rng.below(bytes.len() as u64) as usize),
        1 => {
            let at = rng.below(bytes.len() as u64 + 1) as usize;
            bytes.insert(at, rng.below(256) as u8);
        }
        _ => {}
    }
    bytes
}

fn check_against_naive<F: VarQuorVecFormat>(width: usize, rng: &mut Rng) -> (usize, usize) {
    let (mut accepted, mut rejected) = (0, 0);
    for _ in 0..20_000 {
        let bytes = random_list_bytes(rng, width);
        let want = naive_decode(&bytes, width);
        let got = VarQuorSlice::<[u8], F>::parse_bytes(&bytes);
        assert_eq!(got.is_ok(), want.is_some(), "{bytes:?}");
        let (Ok(list), Some(want)) = (got, want) else {
            rejected += 1;
            continue;
        };
        accepted += 1;
        assert_eq!(list.len(), want.len(), "{bytes:?}");
        assert!(list.iter().eq(want.iter().map(Vec::as_slice)), "{bytes:?}");
        assert!(
            list.iter().rev().eq(want.iter().rev().map(Vec::as_slice)),
            "{bytes:?}"
        );
        assert!((0..=want.len()).all(|i| list.get(i) == want.get(i).map(Vec::as_slice)));
        assert_eq!(
            VarQuorVec::<[u8], F>::from(&want).as_bytes(),
            bytes,
            "one encoding per list"
        );
    }
    (accepted, rejected)
}

#[test]
fn random_buffers_agree_with_a_naive_decoder() {
    let mut rng = Rng(0x9E37_79B9_7F4A_7C15);
    for (accepted, rejected) in [
        check_against_naive::<Index16>(2, &mut rng),
        check_against_naive::<Index32>(4, &mut rng),
    ] {
        assert!(
            accepted > 2_000 && rejected > 2_000,
            "both kinds are exercised: {accepted} {rejected}"
        );
    }
}

/// Whether a list with index entries `starts` and one byte per element is
/// accepted, checked against the naive decoder at each entry-aligned address
/// within a 64-byte line and at one unaligned one, so that every split of the
/// index into an unaligned head, whole chunks and a remainder is seen.
fn accepts_starts<F: VarQuorVecFormat>(width: usize, starts: &[u64]) -> bool {
    let mut bytes = Vec::new();
    for value in std::iter::once(starts.len() as u64 + 1).chain(starts.iter().copied()) {
        bytes.extend_from_slice(&value.to_le_bytes()[..width]);
    }
    bytes.resize(bytes.len() + starts.len() + 1, b'x');
    let want = naive_decode(&bytes, width);
    for shift in (0..64).step_by(width).chain([1]) {
        let mut padded = vec![0; shift];
        padded.extend_from_slice(&bytes);
        let got = VarQuorSlice::<[u8], F>::parse_bytes(&padded[shift..]);
        assert_eq!(got.is_ok(), want.is_some(), "{starts:?} at +{shift}");
        if let (Ok(list), Some(want)) = (got, &want) {
            assert!(list.iter().eq(want.iter().map(Vec::as_slice)), "{starts:?}");
        }
    }
    want.is_some()
}

/// A change to the index entries at one position, and why it is invalid.
type Change<'a> = (&'a dyn Fn(&mut [u64], usize), &'a str);

#[test]
fn long_indexes_reject_every_decrease_and_offset_past_the_end() {
    fn check<F: VarQuorVecFormat>(width: usize) {
        let largest = u64::MAX >> (64 - 8 * width);
        let top_bit = 1 << (8 * width - 1);
        // Changes at one entry, each making the list invalid.
        let changes: [Change; 5] = [
            (
                &|s, at| s[at] = s[at].saturating_sub(2),
                "below the entry before",
            ),
            (
                &|s, at| s[at] = s.len() as u64 + 2,
                "past the end, or above the entry after",
            ),
            (&|s, at| s[at] = largest, "the largest offset"),
            (
                &|s, at| s[at] = top_bit + 1,
                "top bit set, above the entry after",
            ),
            // Each step's wrapping difference is below the top bit.
            (
                &|s, at| {
                    s[at] = top_bit + s[at.saturating_sub(1)] - 1;
                    s[(at + 1).min(s.len() - 1)] = 0;
                },
                "a top bit entry between two smaller ones",
            ),
        ];
        // Around one to three chunks of sixteen entries, after any head.
        for entries in 0..=60 {
            let valid: Vec<u64> = (1..=entries).collect();
            assert!(accepts_starts::<F>(width, &valid), "{entries} entries");
            for at in 0..valid.len() {
                for (change, why) in changes {
                    let mut starts = valid.clone();
                    change(&mut starts, at);
                    // Lowering the first entry to 0 keeps the index valid.
                    let ok = starts[0] == 0 && starts[1..] == valid[1..];
                    assert_eq!(accepts_starts::<F>(width, &starts), ok, "{why}: {starts:?}");
                }
            }
        }
    }
    check::<Index16>(2);
    check::<Index32>(4);
}

/// A list of `starts.len() + 1` elements over `data`, its offsets as given.
fn list_bytes(width: usize, data: &[u8], starts: &[usize]) -> Vec<u8> {
    let mut bytes = Vec::new();
    for value in std::iter::once(starts.len() + 1).chain(starts.iter().copied()) {
        bytes.extend_from_slice(&value.to_le_bytes()[..width]);
    }
    bytes.extend_from_slice(data);
    bytes
}

/// What validating each element on its own gives: the list's own error for
/// a malformed index, else the first element's error.
fn str_list_by_element<F: VarQuorVecFormat>(bytes: &[u8]) -> Result<(), UleError> {
    match VarQuorSlice::<[u8], F>::parse_bytes(bytes) {
        Err(UleError::InvalidLength { len, .. }) => {
            Err(UleError::invalid_length::<VarQuorSlice<str, F>>(len))
        }
        Err(UleError::ParseError { .. }) => Err(UleError::parse::<VarQuorSlice<str, F>>()),
        Ok(list) => list.iter().try_for_each(str::validate_bytes),
    }
}

#[test]
fn str_lists_reject_elements_that_split_a_char() {
    let ascii_run = "a".repeat(4096);
    let long = format!("{ascii_run}é");
    let cases: &[(&str, &[u8], &[usize], bool)] = &[
        ("split inside é", "é".as_bytes(), &[1], false),
        ("split before é", "aé".as_bytes(), &[1], true),
        ("split inside é after a", "aé".as_bytes(), &[2], false),
        ("split after é", "éa".as_bytes(), &[2], true),
        ("4-byte char, after byte 1", "😀".as_bytes(), &[1], false),
        ("4-byte char, after byte 2", "😀".as_bytes(), &[2], false),
        ("4-byte char, after byte 3", "😀".as_bytes(), &[3], false),
        ("empty elements at both ends", "é".as_bytes(), &[0, 2], true),
        (
            "empty elements inside a char",
            "é".as_bytes(),
            &[1, 1],
            false,
        ),
        ("ASCII, any split", b"abc", &[1, 2, 3], true),
        ("UTF-8 data, bad in one element", b"ab\xFF", &[2], false),
        (
            "past a 4 KiB ASCII run, on a boundary",
            long.as_bytes(),
            &[4096],
            true,
        ),
        (
            "past a 4 KiB ASCII run, inside é",
            long.as_bytes(),
            &[4097],
            false,
        ),
        (
            "inside the ASCII run, é later",
            long.as_bytes(),
            &[100, 4000],
            true,
        ),
    ];
    for &(what, data, starts, valid) in cases {
        for width in [2, 4] {
            let bytes = list_bytes(width, data, starts);
            let (got, want) = match width {
                2 => (
                    VarQuorSlice::<str, Index16>::validate_bytes(&bytes),
                    str_list_by_element::<Index16>(&bytes),
                ),
                _ => (
                    VarQuorSlice::<str, Index32>::validate_bytes(&bytes),
                    str_list_by_element::<Index32>(&bytes),
                ),
            };
            assert_eq!(got, want, "{what}, width {width}");
            assert_eq!(got.is_ok(), valid, "{what}, width {width}");
        }
    }
    // A malformed index is reported as such even when an offset also splits a char.
    assert_eq!(
        VarQuorSlice::<str>::validate_bytes(&list_bytes(2, "éé".as_bytes(), &[3, 1])),
        Err(UleError::parse::<VarQuorSlice<str>>())
    );
}

/// Bytes from UTF-8 fragments, so that random splits often land inside a
/// char; sometimes after a long ASCII run, sometimes with a stray byte.
fn random_text(rng: &mut Rng) -> Vec<u8> {
    const FRAGMENTS: &[&str] = &["a", "z", " ", "é", "ß", "中", "😀", "\u{10FFFF}"];
    let mut text = match rng.below(4) {
        0 => vec![b'q'; 4090 + rng.below(12) as usize],
        _ => Vec::new(),
    };
    for _ in 0..rng.below(12) {
        text.extend_from_slice(FRAGMENTS[rng.below(FRAGMENTS.len() as u64) as usize].as_bytes());
    }
    if rng.below(8) == 0 && !text.is_empty() {
        let at = rng.below(text.len() as u64) as usize;
        text[at] = rng.below(256) as u8;
    }
    text
}

fn check_str_lists<F: VarQuorVecFormat>(width: usize, rng: &mut Rng) -> (usize, usize) {
    let (mut accepted, mut rejected) = (0, 0);
    for _ in 0..5_000 {
        let data = random_text(rng);
        let mut starts: Vec<usize> = (0..rng.below(5))
            .map(|_| rng.below(data.len() as u64 + 1) as usize)
            .collect();
        if rng.below(8) != 0 {
            starts.sort_unstable();
        }
        let bytes = list_bytes(width, &data, &starts);
        let got = VarQuorSlice::<str, F>::parse_bytes(&bytes);
        assert_eq!(
            got.as_ref().map(|_| ()).map_err(Clone::clone),
            str_list_by_element::<F>(&bytes),
            "{bytes:02X?}"
        );
        match got {
            Ok(list) => {
                accepted += 1;
                let elements: Vec<&str> = list.iter().collect();
                assert_eq!(elements.concat().as_bytes(), data);
            }
            Err(_) => rejected += 1,
        }
    }
    (accepted, rejected)
}

#[test]
fn str_lists_agree_with_validating_each_element() {
    let mut rng = Rng(0x2545_F491_4F6C_DD1D);
    for (accepted, rejected) in [
        check_str_lists::<Index16>(2, &mut rng),
        check_str_lists::<Index32>(4, &mut rng),
    ] {
        assert!(
            accepted > 500 && rejected > 500,
            "both kinds are exercised: {accepted} {rejected}"
        );
    }
}

/// Checks a list of `str` over `data` with offsets `starts` against
/// validating each element; whether it was accepted.
fn str_list_agrees<F: VarQuorVecFormat>(width: usize, data: &[u8], starts: &[usize]) -> bool {
    let bytes = list_bytes(width, data, starts);
    let got = VarQuorSlice::<str, F>::validate_bytes(&bytes);
    assert_eq!(got, str_list_by_element::<F>(&bytes), "{starts:?}");
    got.is_ok()
}

#[test]
fn long_str_lists_reject_every_decrease_and_split_char() {
    // Text of several of the 4 KiB blocks that are checked for ASCII first,
    // and an index of many whole chunks.
    const BLOCK: usize = 4096;
    fn check<F: VarQuorVecFormat>(width: usize) {
        let ascii = vec![b'a'; 3 * BLOCK + 100];
        let starts: Vec<usize> = (1..ascii.len()).step_by(61).collect();
        assert!(str_list_agrees::<F>(width, &ascii, &starts));
        for at in 0..starts.len() {
            let mut decreasing = starts.clone();
            decreasing[at] = match at {
                0 => starts[1] + 1,
                _ => starts[at - 1] - 1,
            };
            assert!(!str_list_agrees::<F>(width, &ascii, &decreasing), "at {at}");
        }
        // A two-byte char anywhere in the second block, and at the edges of
        // the others, ends the ASCII prefix there; one start in 61 splits it.
        let edges = [
            0,
            1,
            BLOCK - 2,
            BLOCK - 1,
            2 * BLOCK,
            3 * BLOCK - 1,
            3 * BLOCK,
        ];
        let (mut accepted, mut rejected) = (0, 0);
        for at in (BLOCK..2 * BLOCK).chain(edges) {
            let mut text = ascii.clone();
            text[at..at + 2].copy_from_slice("é".as_bytes());
            match str_list_agrees::<F>(width, &text, &starts) {
                true => accepted += 1,
                false => rejected += 1,
            }
        }
        assert!(accepted > 0 && rejected > 0, "{accepted} {rejected}");
    }
    check::<Index16>(2);
    check::<Index32>(4);
}

fn panic_message(payload: &Box<dyn std::any::Any + Send>) -> String {
    payload
        .downcast_ref::<String>()
        .cloned()
        .or_else(|| payload.downcast_ref::<&str>().map(|s| s.to_string()))
        .unwrap_or_default()
}

/// An encoder under test: what it encodes, its exact length, and its write.
type Attempt<'a> = (&'static str, usize, Box<dyn Fn(&mut [u8]) + 'a>);

#[test]
fn encoders_refuse_buffers_of_the_wrong_length() {
    let words: &[&str] = &["ab", "c"];
    let numbers: &[u32] = &[1, 2];
    let attempts: Vec<Attempt> = vec![
        ("str", 3, Box::new(|dst| "abc".encode_var_ule_write(dst))),
        (
            "QuorSlice from values",
            8,
            Box::new(|dst| {
                <[u32] as EncodeAsVarULE<QuorSlice<u32>>>::encode_var_ule_write(numbers, dst)
            }),
        ),
        (
            "VarQuorSlice from elements",
            7,
            Box::new(|dst| {
                <[&str] as EncodeAsVarULE<VarQuorSlice<str>>>::encode_var_ule_write(words, dst)
            }),
        ),
    ];
    for (what, exact, write) in &attempts {
        for len in [0, 2, 7, 8, 9] {
            let mut dst = vec![0; len];
            let result = catch_unwind(AssertUnwindSafe(|| write(&mut dst)));
            if len == *exact {
                assert!(result.is_ok(), "{what} into {len} bytes");
            } else {
                let message = panic_message(&result.unwrap_err());
                assert!(
                    message.contains("buffer length differs from the encoded length"),
                    "{what} into {len}: {message}"
                );
            }
        }
    }
}

/// A zero-sized value stored as three bytes: a slice of them can be long
/// enough that its encoded length does not fit a `usize`.
#[derive(Clone, Copy)]
struct Tiny;

impl quorvec::ule::AsULE for Tiny {
    type ULE = quorvec::ule::UnalignedLE<3>;

    fn to_unaligned(self) -> Self::ULE {
        quorvec::ule::UnalignedLE([7; 3])
    }

    fn from_unaligned(_: Self::ULE) -> Self {
        Tiny
    }
}

#[test]
fn values_whose_encoding_overflows_memory_are_refused() {
    // Three bytes each wraps to 5 in all: a box of 5 bytes read as one 3-byte value.
    const COUNT: usize = usize::MAX / 3 + 2;
    let values: &[Tiny] = &[Tiny; COUNT];
    let length =
        catch_unwind(|| <[Tiny] as EncodeAsVarULE<QuorSlice<Tiny>>>::encode_var_ule_len(values));
    let write = catch_unwind(|| {
        <[Tiny] as EncodeAsVarULE<QuorSlice<Tiny>>>::encode_var_ule_write(values, &mut [0; 5])
    });
    for (what, result) in [("length", length.map(drop)), ("write", write)] {
        let message = panic_message(&result.unwrap_err());
        assert!(
            message.contains("values do not fit in memory"),
            "{what}: {message}"
        );
    }
}

/// An encoder that breaks its contract: its length changes once it has been
/// asked twice (once to size the buffer, once to check it).
struct Changing {
    calls: std::cell::Cell<usize>,
    before: usize,
    after: usize,
}

// SAFETY: never turned into a value; the lists built from it must panic first.
unsafe impl EncodeAsVarULE<[u8]> for Changing {
    fn encode_var_ule_as_slices<R>(&self, _cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        unreachable!("other two methods implemented")
    }

    fn encode_var_ule_len(&self) -> usize {
        let calls = self.calls.replace(self.calls.get() + 1);
        if calls < 2 {
            self.before
        } else {
            self.after
        }
    }

    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        dst.fill(1);
    }
}

#[test]
fn lists_stop_when_an_element_changes_its_length_while_written() {
    for (before, after) in [(2, 1), (1, 2)] {
        let element = || Changing {
            calls: 0.into(),
            before,
            after,
        };
        let elements = [element(), element()];
        let encode = || encode_varule_to_box::<_, VarQuorSlice<[u8]>>(&elements[..]);
        let panic = catch_unwind(AssertUnwindSafe(encode)).unwrap_err();
        let message = panic_message(&panic);
        if after < before {
            assert!(
                message.contains("changed their encoded length"),
                "{message}"
            );
        }
    }
}

#[test]
fn var_quor_vecs_borrow_until_made_owned() {
    let bytes = VarQuorVec::<str>::from(&["kept"][..]).as_bytes().to_vec();
    let borrowed = VarQuorVec::<str>::parse_bytes(&bytes).unwrap();
    assert_eq!(borrowed.clone().as_bytes().as_ptr(), bytes.as_ptr());
    let owned: VarQuorVec<'static, str> = borrowed.into_owned();
    drop(bytes);
    assert!(owned.is_owned());
    assert_eq!(owned.to_vec(), [Box::from("kept")]);
    assert_eq!(format!("{owned:?}"), r#"["kept"]"#);
    assert!(
        VarQuorVec::<str>::new().is_empty() && VarQuorVec::<[u8]>::default().as_bytes().is_empty()
    );

    let sorted = ["a", "ab", "b"].map(|s| VarQuorVec::<str>::from(&[s][..]));
    assert!(
        sorted.windows(2).all(|w| w[0] < w[1]),
        "ordered by elements, not by bytes"
    );
    assert!(<VarQuorSlice<str> as VarULE>::parse_bytes(&[])
        .unwrap()
        .is_empty());
}
