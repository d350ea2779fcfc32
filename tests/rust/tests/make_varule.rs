//! #[make_varule] on real structs: encoding, validation in place, conversion
//! back, corrupted bytes, nesting, comparisons, hashing and formatting.

use std::borrow::Cow;
use std::collections::hash_map::DefaultHasher;
use std::hash::{Hash, Hasher};
use std::ptr;

use quorvec::ule::{encode_varule_to_box, EncodeAsVarULE, UleError, VarULE};
use quorvec::{QuorVec, VarQuorCow, VarQuorVec};
use quorvec_derive_tests::*;

/// Encodes `value`, checks that its bytes are the little-endian `prefix` and
/// then `tail`, and reads them back in place.
fn encode_and_parse<S, C>(value: &S, prefix: &[u8], tail: &[u8]) -> Box<C>
where
    S: EncodeAsVarULE<C>,
    C: VarULE + ?Sized,
{
    let boxed: Box<C> = encode_varule_to_box(value);
    let bytes = boxed.as_bytes();
    assert_eq!(&bytes[..prefix.len()], prefix, "sized fields");
    assert_eq!(&bytes[prefix.len()..], tail, "unsized data");
    let parsed = C::parse_bytes(bytes).expect("the encoder writes valid bytes");
    assert!(ptr::addr_eq(parsed, bytes), "read in place, not copied");
    boxed
}

/// Checks one struct per unsized field kind: its encoding, and that the
/// companion reads back the field (and, for the borrowing kinds, the whole
/// struct, borrowing from the companion's bytes).
macro_rules! each_kind {
    ($($name:ident / $ule:ident { $value:expr } => $tail:expr, $back:ident;)*) => {$({
        let original = $name { id: 0x0102_0304, value: $value };
        let boxed = encode_and_parse::<_, $ule>(&original, &[4, 3, 2, 1], &$tail);
        assert_eq!(&boxed.value, &*original.value, stringify!($name));
        each_kind!(@$back $name original boxed);
    })*};
    (@borrows $name:ident $original:ident $boxed:ident) => {
        let back = $name::from(&*$boxed);
        assert_eq!(back, $original, stringify!($name));
        assert!(ptr::addr_eq(&*back.value, &$boxed.value), "{} borrows", stringify!($name));
    };
    (@owns $name:ident $original:ident $boxed:ident) => {};
}

#[test]
fn one_unsized_field_of_each_kind_round_trips() {
    let numbers = [1u32, 0x0A0B_0C0D];
    each_kind! {
        RefStr / RefStrULE { "héllo" } => *"héllo".as_bytes(), borrows;
        RefBytes / RefBytesULE { &[1, 2, 3] } => [1, 2, 3], borrows;
        OwnedStr / OwnedStrULE { String::from("owned") } => *b"owned", owns;
        OwnedBytes / OwnedBytesULE { vec![9, 8] } => [9, 8], owns;
        BoxedStr / BoxedStrULE { Box::from("boxed") } => *b"boxed", owns;
        BoxedBytes / BoxedBytesULE { Box::from(&[4u8, 5][..]) } => [4, 5], owns;
        CowStr / CowStrULE { Cow::Owned(String::from("cow")) } => *b"cow", borrows;
        CowBytes / CowBytesULE { Cow::Borrowed(&[6, 7]) } => [6, 7], borrows;
        Numbers / NumbersULE { QuorVec::from(&numbers[..]) } => [1, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A], borrows;
        Words / WordsULE { VarQuorVec::from(&["ab", "", "c"][..]) } => [3, 0, 2, 0, 2, 0, b'a', b'b', b'c'], borrows;
        VarCowStr / VarCowStrULE { VarQuorCow::new_owned(Box::from("var")) } => *b"var", borrows;
    }
    // The same as an empty value: the companion is only the sized prefix.
    let empty = RefStr { id: 5, value: "" };
    let boxed: Box<RefStrULE> = encode_and_parse(&empty, &[5, 0, 0, 0], &[]);
    assert_eq!(RefStr::from(&*boxed), empty);
}

#[test]
fn borrowing_back_leaves_every_field_borrowed() {
    let boxed: Box<CowStrULE> = encode_varule_to_box(&CowStr {
        id: 1,
        value: Cow::Owned("x".into()),
    });
    assert!(matches!(CowStr::from(&*boxed).value, Cow::Borrowed("x")));
    let boxed: Box<NumbersULE> = encode_varule_to_box(&Numbers {
        id: 1,
        value: QuorVec::from(&[7u32][..]),
    });
    assert!(!Numbers::from(&*boxed).value.is_owned());
    let boxed: Box<VarCowStrULE> = encode_varule_to_box(&VarCowStr {
        id: 1,
        value: VarQuorCow::new_owned(Box::from("y")),
    });
    assert!(!VarCowStr::from(&*boxed).value.is_owned());
}

/// Whether the companion `C` rejects `bytes`.
fn rejects<C: VarULE + ?Sized>(bytes: &[u8]) -> bool {
    C::parse_bytes(bytes).is_err()
}

#[test]
fn corrupted_single_field_bytes_are_rejected() {
    let short = [1, 2, 3];
    let bad_utf8 = [0, 0, 0, 0, b'a', 0xFF];
    let rows: &[(&str, bool)] = &[
        ("RefStr shorter than its id", rejects::<RefStrULE>(&short)),
        (
            "RefBytes shorter than its id",
            rejects::<RefBytesULE>(&short),
        ),
        (
            "OwnedStr shorter than its id",
            rejects::<OwnedStrULE>(&short),
        ),
        ("Numbers shorter than its id", rejects::<NumbersULE>(&short)),
        ("Words shorter than its id", rejects::<WordsULE>(&short)),
        ("RefStr broken UTF-8", rejects::<RefStrULE>(&bad_utf8)),
        ("OwnedStr broken UTF-8", rejects::<OwnedStrULE>(&bad_utf8)),
        ("BoxedStr broken UTF-8", rejects::<BoxedStrULE>(&bad_utf8)),
        ("CowStr broken UTF-8", rejects::<CowStrULE>(&bad_utf8)),
        ("VarCowStr broken UTF-8", rejects::<VarCowStrULE>(&bad_utf8)),
        (
            "Numbers half a u32",
            rejects::<NumbersULE>(&[0, 0, 0, 0, 1, 2]),
        ),
        // count 2, second element at offset 9 of 1 data byte
        (
            "Words offset past the end",
            rejects::<WordsULE>(&[0, 0, 0, 0, 2, 0, 9, 0, b'x']),
        ),
        (
            "Words broken UTF-8",
            rejects::<WordsULE>(&[0, 0, 0, 0, 1, 0, 0xC3]),
        ),
    ];
    for (what, rejected) in rows {
        assert!(rejected, "{what}");
    }
    // Byte kinds take any bytes after the prefix.
    assert!(!rejects::<RefBytesULE>(&[0, 0, 0, 0, 0xFF]));
    assert!(!rejects::<BoxedBytesULE>(&[0, 0, 0, 0]));
    assert!(matches!(
        RefStrULE::parse_bytes(&short),
        Err(UleError::ParseError { .. })
    ));
}

fn entry<'a>(key: u16, word: &'a str, counts: &[u32], senses: &[&str]) -> Entry<'a> {
    Entry {
        key,
        word: Cow::Borrowed(word),
        counts: QuorVec::from(counts),
        senses: VarQuorVec::from(senses),
    }
}

#[test]
fn several_unsized_fields_share_one_index() {
    let original = entry(0x0201, "run", &[5], &["move", "flow"]);
    // key; then the start offsets of fields 1 and 2 in the field data; then
    // the fields: "run", one u32, a two-element list.
    let tail = [
        3, 0, 7, 0, b'r', b'u', b'n', 5, 0, 0, 0, 2, 0, 4, 0, b'm', b'o', b'v', b'e', b'f', b'l',
        b'o', b'w',
    ];
    let boxed: Box<EntryULE> = encode_and_parse(&original, &[1, 2], &tail);
    assert_eq!(boxed.word(), "run");
    assert_eq!(boxed.counts().to_vec(), [5]);
    assert_eq!(boxed.senses().get(1), Some("flow"));
    let back = Entry::from(&*boxed);
    assert_eq!(back, original);
    assert!(ptr::addr_eq(&*back.word, boxed.word()));

    // Positional fields, no lifetime: read through the generated getters.
    let blob = Blob(7, "seven".into(), vec![0, 7]);
    let boxed: Box<BlobULE> =
        encode_and_parse(&blob, &[7], &[5, 0, b's', b'e', b'v', b'e', b'n', 0, 7]);
    assert_eq!((boxed.field_1(), boxed.field_2()), ("seven", &[0u8, 7][..]));

    let pairing = Pairing(9, "nine", Cow::Owned(vec![9]));
    let boxed: Box<PairingULE> =
        encode_and_parse(&pairing, &[9, 0], &[4, 0, b'n', b'i', b'n', b'e', 9]);
    assert_eq!(Pairing::from(&*boxed), pairing);

    // A 32-bit index, and the sized field first although declared last.
    let wide = Wide {
        data: &[1, 2],
        label: "w",
        flag: true,
    };
    let boxed: Box<WideULE> = encode_and_parse(&wide, &[1], &[2, 0, 0, 0, 1, 2, b'w']);
    use quorvec::__quorvec_internal_reexport::QuorFrom;
    assert_eq!(Wide::quor_from(&*boxed), wide);
}

#[test]
fn corrupted_multi_field_bytes_are_rejected() {
    let good = encode_varule_to_box::<_, EntryULE>(&entry(1, "ab", &[3], &["c"]));
    let bytes = good.as_bytes().to_vec();
    assert!(!rejects::<EntryULE>(&bytes));
    // key [1, 0]; start of field 1 [2, 0] and of field 2 [6, 0]; then the
    // field data: "ab", 3u32, ["c"]
    assert_eq!(&bytes[..8], [1, 0, 2, 0, 6, 0, b'a', b'b']);
    let mut past_end = bytes.clone();
    past_end[4] = 0xFF;
    let mut decreasing = bytes.clone();
    decreasing[2] = 7;
    let mut bad_utf8 = bytes.clone();
    bad_utf8[6] = 0xFF;
    let mut bad_length = bytes.clone();
    bad_length[4] = 7; // field 1 then holds 5 bytes, not whole u32s
    let rows: &[(&str, &[u8])] = &[
        ("no index", &bytes[..3]),
        // A shorter last field can still be valid ("c" becomes ""); a cut
        // through the second field leaves the third one's offset past the end.
        ("truncated", &bytes[..bytes.len() - 4]),
        ("offset past the end", &past_end),
        ("decreasing offsets", &decreasing),
        ("broken UTF-8 in a field", &bad_utf8),
        ("a field of the wrong length", &bad_length),
    ];
    for (what, bytes) in rows {
        assert!(rejects::<EntryULE>(bytes), "{what}");
    }
    // The 32-bit index is read as such: a 16-bit offset does not do.
    let wide = encode_varule_to_box::<_, WideULE>(&Wide {
        data: &[1],
        label: "x",
        flag: false,
    });
    let mut narrow = wide.as_bytes().to_vec();
    narrow.remove(3);
    narrow.remove(3);
    assert!(rejects::<WideULE>(&narrow));
    let mut bad_flag = wide.as_bytes().to_vec();
    bad_flag[0] = 2;
    assert!(rejects::<WideULE>(&bad_flag));
}

fn shell<'a>(name: &'a str, notes: &[&str]) -> Shell<'a> {
    Shell {
        tag: 'q',
        middle: Middle {
            weight: 70,
            inner: Inner {
                n: 3,
                name: Cow::Borrowed(name),
            },
            notes: VarQuorVec::from(notes),
        },
    }
}

#[test]
fn companions_nest_two_levels_deep() {
    let original = shell("deep", &["one", "two"]);
    let boxed: Box<ShellULE> = encode_varule_to_box(&original);
    let bytes = boxed.as_bytes();
    let parsed = ShellULE::parse_bytes(bytes).expect("valid nested bytes");
    let inner: &InnerULE = parsed.middle.inner();
    assert_eq!(&inner.name, "deep");
    assert_eq!(parsed.middle.notes().get(1), Some("two"));
    let back = Shell::from(parsed);
    assert_eq!(back, original);
    assert!(matches!(back.middle.inner.name, Cow::Borrowed("deep")));
    assert!(ptr::addr_eq(&*back.middle.inner.name, &inner.name));

    // A corrupted byte deep inside fails the whole value.
    let at = bytes
        .windows(4)
        .position(|w| w == b"deep")
        .expect("the name is stored");
    let mut corrupted = bytes.to_vec();
    corrupted[at + 1] = 0xFF;
    assert!(rejects::<ShellULE>(&corrupted));
    // Cut inside the middle companion's index.
    assert!(rejects::<ShellULE>(&bytes[..8]));
    // The innermost companion on its own bytes.
    let inner_bytes = inner.as_bytes();
    assert_eq!(
        Inner::from(InnerULE::parse_bytes(inner_bytes).unwrap()),
        original.middle.inner
    );
}

fn hash_of<T: Hash + ?Sized>(value: &T) -> u64 {
    let mut h = DefaultHasher::new();
    value.hash(&mut h);
    h.finish()
}

#[test]
fn equality_and_hashing_follow_the_bytes_ordering_follows_the_struct() {
    // 256 is [0, 1] little-endian and sorts before 1 ([1, 0]) by bytes.
    let entries = [
        entry(256, "b", &[], &[]),
        entry(1, "b", &[], &[]),
        entry(1, "a", &[2, 1], &["x"]),
        entry(1, "a", &[2], &["x", "y"]),
        entry(1, "a", &[2], &["x"]),
    ];
    let boxed: Vec<Box<EntryULE>> = entries.iter().map(encode_varule_to_box).collect();
    for (a, x) in entries.iter().zip(&boxed) {
        for (b, y) in entries.iter().zip(&boxed) {
            assert_eq!(x == y, x.as_bytes() == y.as_bytes());
            assert_eq!(x == y, a == b);
            assert_eq!(x.cmp(y), a.cmp(b), "{a:?} vs {b:?}");
            assert_eq!(x.partial_cmp(y), Some(a.cmp(b)));
            if x == y {
                assert_eq!(hash_of(&**x), hash_of(&**y));
            }
        }
    }
    // Owned and borrowed fields encode alike, so their companions are equal.
    let owned = Entry {
        word: Cow::Owned("b".into()),
        ..entries[1].clone()
    };
    let owned_box: Box<EntryULE> = encode_varule_to_box(&owned);
    assert_eq!(owned_box, boxed[1]);
    assert_eq!(hash_of(&*owned_box), hash_of(&*boxed[1]));
    assert_ne!(hash_of(&*boxed[0]), hash_of(&*boxed[1]));
}

#[test]
fn debug_prints_the_struct_to_owned_copies_the_bytes() {
    let original = shell("dbg", &["n"]);
    let boxed: Box<ShellULE> = encode_varule_to_box(&original);
    assert_eq!(format!("{boxed:?}"), format!("{original:?}"));
    assert_eq!(
        format!("{:#?}", &boxed.middle),
        format!("{:#?}", original.middle)
    );
    let pairing = Pairing(1, "p", Cow::Borrowed(&[2]));
    let boxed_pairing: Box<PairingULE> = encode_varule_to_box(&pairing);
    assert_eq!(format!("{boxed_pairing:?}"), "Pairing(1, \"p\", [2])");

    let copy: Box<ShellULE> = boxed.to_owned();
    assert_eq!(copy, boxed);
    assert!(!ptr::addr_eq(&*copy, &*boxed));
}

#[test]
fn companions_are_stored_in_a_var_quor_vec() {
    use quorvec::maps::QuorMapKV;
    let entries = [
        entry(2, "two", &[2, 2], &["pair"]),
        entry(1, "one", &[1], &[]),
    ];
    let list: VarQuorVec<EntryULE> = VarQuorVec::from(&entries[..]);
    let bytes = list.as_bytes().to_vec();
    let read = quorvec::VarQuorSlice::<EntryULE>::parse_bytes(&bytes).expect("valid list");
    let back: Vec<Entry> = read.iter().map(Entry::from).collect();
    assert_eq!(back, entries);
    // The map types of the companion are the variable-size containers.
    let _: Option<&<EntryULE as QuorMapKV>::GetType> = read.get(0);
    let owned: <EntryULE as QuorMapKV>::OwnedType = read.get(1).unwrap().to_owned();
    assert_eq!(Entry::from(&*owned), entries[1]);
}

/// A struct whose own methods share the encoder's names: the generated
/// encoder must not call them in place of its own.
#[quorvec::make_varule(NamesakeULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Namesake<'a> {
    key: u32,
    word: &'a str,
}

impl Namesake<'_> {
    pub fn encode_var_ule_len(&self) -> usize {
        1
    }

    pub fn encode_var_ule_write(&self, _dst: &mut [u8]) {}
}

#[test]
fn encoding_ignores_inherent_methods_named_like_the_encoders() {
    let value = Namesake {
        key: 7,
        word: "abc",
    };
    assert_eq!(value.encode_var_ule_len(), 1);
    let by_value: Box<NamesakeULE> = encode_varule_to_box(&value);
    let by_reference: Box<NamesakeULE> = encode_varule_to_box(&&value);
    assert_eq!(by_reference.as_bytes(), by_value.as_bytes());
    assert_eq!(Namesake::from(&*by_reference), value);
    let list: VarQuorVec<NamesakeULE> = VarQuorVec::from(&[&value][..]);
    assert_eq!(list.get(0).map(Namesake::from), Some(value));
}
