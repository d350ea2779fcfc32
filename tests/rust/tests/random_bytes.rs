//! Generated validators under random and damaged bytes: whatever they accept
//! reads back every field and gives back the same bytes, whatever they reject
//! is an error, and neither panics.
//!
//! Inputs are valid encodings of each type, then those with bytes flipped,
//! truncated, extended, spliced, and plain random bytes, from a seeded
//! generator. `QV_RANDOM_ROUNDS` sets the inputs per type (default 2000).

use std::borrow::Cow;
use std::fmt::Debug;
use std::panic::{catch_unwind, AssertUnwindSafe};

use quorvec::__quorvec_internal_reexport::QuorFrom;
use quorvec::ule::{encode_varule_to_box, AsULE, EncodeAsVarULE, VarULE, ULE};
use quorvec::{QuorVec, VarQuorCow, VarQuorVec};
use quorvec_derive_tests::*;

/// Inputs per type unless `QV_RANDOM_ROUNDS` says otherwise.
const DEFAULT_ROUNDS: usize = 2000;

fn rounds() -> usize {
    std::env::var("QV_RANDOM_ROUNDS")
        .ok()
        .and_then(|v| v.parse().ok())
        .unwrap_or(DEFAULT_ROUNDS)
}

/// A xorshift generator: the same inputs on every run.
struct Rng(u64);

impl Rng {
    fn next(&mut self) -> u64 {
        self.0 ^= self.0 << 13;
        self.0 ^= self.0 >> 7;
        self.0 ^= self.0 << 17;
        self.0
    }

    fn below(&mut self, n: usize) -> usize {
        (self.next() % n.max(1) as u64) as usize
    }

    fn byte(&mut self) -> u8 {
        self.next() as u8
    }
}

/// One damage done to `bytes`; `seeds` supplies splices.
fn damage(rng: &mut Rng, bytes: &mut Vec<u8>, seeds: &[Vec<u8>]) {
    let len = bytes.len();
    match rng.below(8) {
        0 if len > 0 => {
            let at = rng.below(len);
            bytes[at] ^= 1 << rng.below(8);
        }
        1 if len > 0 => {
            let at = rng.below(len);
            bytes[at] = rng.byte();
        }
        2 => bytes.truncate(rng.below(len + 1)),
        3 => bytes.extend((0..1 + rng.below(8)).map(|_| rng.byte())),
        4 => bytes.insert(rng.below(len + 1), rng.byte()),
        5 if len > 0 => {
            bytes.remove(rng.below(len));
        }
        6 => bytes.extend_from_slice(&seeds[rng.below(seeds.len())]),
        _ => {
            // A run of bytes set to one of the values that index and count
            // fields are most sensitive to.
            let at = rng.below(len + 1);
            let end = (at + 1 + rng.below(4)).min(len);
            let value = [0, 1, 0xFF, 0x80][rng.below(4)];
            bytes[at..end].fill(value);
        }
    }
}

/// The seeds themselves, then `rounds()` damaged seeds and random buffers,
/// from a generator seeded by the type's name.
fn inputs(what: &str, seeds: &[Vec<u8>]) -> Vec<Vec<u8>> {
    let name_hash = what.bytes().fold(0xCBF2_9CE4_8422_2325_u64, |h, b| {
        (h ^ u64::from(b)).wrapping_mul(0x0100_0000_01B3)
    });
    let mut rng = Rng(name_hash | 1);
    let mut out = seeds.to_vec();
    for _ in 0..rounds() {
        let bytes = match rng.below(6) {
            0 => (0..rng.below(48)).map(|_| rng.byte()).collect(),
            _ => {
                let mut bytes = seeds[rng.below(seeds.len())].clone();
                for _ in 0..1 + rng.below(3) {
                    damage(&mut rng, &mut bytes, seeds);
                }
                bytes
            }
        };
        out.push(bytes);
    }
    out
}

/// Runs `check`, turning a panic into a failure that names the input.
fn no_panic(what: &str, bytes: &[u8], check: impl FnOnce()) {
    if catch_unwind(AssertUnwindSafe(check)).is_err() {
        panic!("{what} panicked on {bytes:02X?}");
    }
}

/// Feeds the inputs to `T::parse_bytes_to_slice`; `read` reads every field of
/// each accepted value. Returns how many inputs were accepted.
fn fuzz_ule<T: ULE>(what: &str, seeds: &[Vec<u8>], read: impl Fn(&T)) -> usize {
    let mut accepted = 0;
    for (i, bytes) in inputs(what, seeds).iter().enumerate() {
        no_panic(what, bytes, || match T::parse_bytes_to_slice(bytes) {
            Ok(values) => {
                accepted += 1;
                values.iter().for_each(&read);
                assert_eq!(T::slice_as_bytes(values), &bytes[..]);
                assert_eq!(values.as_ptr().cast::<u8>(), bytes.as_ptr());
            }
            Err(error) => {
                assert!(i >= seeds.len(), "a valid encoding was rejected: {error}");
                assert!(!error.to_string().is_empty());
            }
        });
    }
    accepted
}

/// Feeds the inputs to `T::parse_bytes`; `read` reads every field of each
/// accepted value. Returns how many inputs were accepted.
fn fuzz_varule<T: VarULE + ?Sized>(what: &str, seeds: &[Vec<u8>], read: impl Fn(&T)) -> usize {
    let mut accepted = 0;
    for (i, bytes) in inputs(what, seeds).iter().enumerate() {
        no_panic(what, bytes, || match T::parse_bytes(bytes) {
            Ok(value) => {
                accepted += 1;
                read(value);
                assert_eq!(value.as_bytes(), &bytes[..]);
                assert_eq!(value.as_bytes().as_ptr(), bytes.as_ptr());
                assert_eq!(value.to_boxed().as_bytes(), &bytes[..]);
            }
            Err(error) => {
                assert!(i >= seeds.len(), "a valid encoding was rejected: {error}");
                assert!(!error.to_string().is_empty());
            }
        });
    }
    accepted
}

/// The bytes of `values` laid end to end.
fn ule_bytes<T: ULE>(values: &[T]) -> Vec<u8> {
    T::slice_as_bytes(values).to_vec()
}

/// The unaligned forms of `values`, as bytes.
fn companion_bytes<T: AsULE>(values: &[T]) -> Vec<u8> {
    let unaligned: Vec<T::ULE> = values.iter().map(|&v| v.to_unaligned()).collect();
    ule_bytes(&unaligned)
}

/// The encoding of `value` as `C`.
fn encoded<C: VarULE + ?Sized>(value: &impl EncodeAsVarULE<C>) -> Vec<u8> {
    encode_varule_to_box::<_, C>(value).as_bytes().to_vec()
}

/// The bytes of one fixed-size value.
fn bytes_of<T: ULE>(value: &T) -> &[u8] {
    T::slice_as_bytes(core::slice::from_ref(value))
}

/// Checks, from the bytes, that a `bool` field holds 0 or 1.
fn valid_bool(byte: u8) {
    assert!(byte <= 1, "bool byte {byte}");
}

/// Checks, from the bytes, that a `CharULE` field holds a Unicode scalar value.
fn valid_char(bytes: &[u8]) {
    let scalar = u32::from_le_bytes([bytes[0], bytes[1], bytes[2], 0]);
    assert!(char::from_u32(scalar).is_some(), "char {scalar:#X}");
}

/// Debug-formats `value`, which reads every field it has.
fn show(value: &(impl Debug + ?Sized)) {
    assert!(!format!("{value:?}").is_empty());
}

#[test]
fn derived_fixed_size_structs() {
    let pair = |a, b: u32| Pair {
        a,
        b: b.to_unaligned(),
    };
    let triple = |a, b, c: char| Triple(a, b, c.to_unaligned());
    let read_pair = |p: &Pair| {
        let (a, b) = (p.a, u32::from_unaligned(p.b));
        assert_eq!(*p, pair(a, b));
        show(p);
    };
    let read_triple = |t: &Triple| {
        let bytes = bytes_of(t);
        valid_bool(bytes[1]);
        valid_char(&bytes[2..]);
        let _ = (t.0, t.1, t.2.to_char());
        show(t);
    };

    let pairs = [
        ule_bytes(&[pair(1, 2)]),
        ule_bytes(&[pair(0xFF, u32::MAX), pair(0, 0)]),
    ];
    assert!(fuzz_ule::<Pair>("Pair", &pairs, read_pair) >= pairs.len());

    let triples = [
        ule_bytes(&[triple(1, true, 'a')]),
        ule_bytes(&[triple(0, false, '\u{10FFFF}'), triple(9, true, 'é')]),
    ];
    assert!(fuzz_ule::<Triple>("Triple", &triples, read_triple) >= triples.len());

    let wrappers = [ule_bytes(&[Wrapper(7u16.to_unaligned()); 3])];
    fuzz_ule::<Wrapper>("Wrapper", &wrappers, |w| {
        let _ = u16::from_unaligned(w.0);
        show(w);
    });

    let nested = Nested {
        pair: pair(1, 2),
        triple: triple(3, false, 'z'),
        wrappers: [Wrapper(4u16.to_unaligned()); 2],
    };
    fuzz_ule::<Nested>("Nested", &[ule_bytes(&[nested; 2])], |n| {
        read_pair(&{ n.pair });
        read_triple(&{ n.triple });
        show(n);
    });

    let raw = Raw {
        r#type: 1,
        r#match: [true, false],
    };
    fuzz_ule::<Raw>("Raw", &[ule_bytes(&[raw; 2])], |r| {
        let _ = r.r#type;
        bytes_of(r)[1..].iter().copied().for_each(valid_bool);
        let _ = r.r#match;
    });

    fuzz_ule::<WithWhere>("WithWhere", &[vec![1, 2, 3]], |w| {
        let _ = w.x;
    });
    let from_macro = FromMacro {
        flag: true,
        value: 5u16.to_unaligned(),
    };
    fuzz_ule::<FromMacro>("FromMacro", &[ule_bytes(&[from_macro; 2])], |f| {
        valid_bool(bytes_of(f)[0]);
        show(f);
    });
    fuzz_ule::<ThroughMeta>("ThroughMeta", &[vec![1, 0, 1]], |t| {
        valid_bool(bytes_of(t)[0]);
        let _ = t.flag;
    });
}

#[test]
fn make_ule_companions() {
    let dates = [
        Date {
            year: 2024,
            month: 2,
            day: 29,
        },
        Date {
            year: u16::MAX,
            month: 12,
            day: 31,
        },
    ];
    fuzz_ule::<DateULE>("DateULE", &[companion_bytes(&dates)], |d| {
        let date = Date::from_unaligned(*d);
        assert_eq!(date.to_unaligned(), *d);
        show(d);
    });
    let readings = [Reading(1, 2), Reading(0xFF, u32::MAX)];
    fuzz_ule::<ReadingULE>("ReadingULE", &[companion_bytes(&readings)], |r| {
        assert!(Reading::from_unaligned(*r).to_unaligned() == *r);
    });
    fuzz_ule::<KeyULE>("KeyULE", &[companion_bytes(&[Key(1), Key(7)])], |k| {
        assert_eq!(Key::from_unaligned(*k).to_unaligned(), *k);
        show(k);
    });
    let flags = [
        Flags {
            on: true,
            code: '中',
        },
        Flags {
            on: false,
            code: '\0',
        },
    ];
    fuzz_ule::<FlagsULE>("FlagsULE", &[companion_bytes(&flags)], |f| {
        valid_bool(bytes_of(f)[0]);
        valid_char(&bytes_of(f)[1..]);
        let flags = Flags::from_unaligned(*f);
        assert!(flags.to_unaligned() == *f);
    });

    let levels = [Level::Low, Level::Mid, Level::High];
    fuzz_ule::<LevelULE>("LevelULE", &[companion_bytes(&levels)], |l| {
        assert!((0x10..=0x12).contains(&bytes_of(l)[0]));
        let level = Level::from_unaligned(*l);
        assert_eq!(Level::from_byte(level as u8), Some(level));
        assert_eq!(level.to_unaligned(), *l);
        show(l);
    });
    fuzz_ule::<BitULE>("BitULE", &[companion_bytes(&[Bit::One, Bit::Zero])], |b| {
        valid_bool(bytes_of(b)[0]);
        let bit = Bit::from_unaligned(*b);
        assert_eq!(Bit::from_byte(bit as u8), Some(bit));
    });
}

#[test]
fn derived_variable_size_structs() {
    let named = |id: u32, flag: u8, name: &str| {
        let mut v = id.to_le_bytes().to_vec();
        v.push(flag);
        v.extend_from_slice(name.as_bytes());
        v
    };
    let read_named = |n: &Named| {
        valid_bool(n.as_bytes()[4]);
        let _ = (u32::from_unaligned(n.id), n.flag);
        assert!(core::str::from_utf8(n.name.as_bytes()).is_ok());
    };
    let seeds = [named(1, 1, "héllo"), named(0, 0, ""), named(9, 1, "😀")];
    assert!(fuzz_varule::<Named>("Named", &seeds, read_named) >= seeds.len());

    fuzz_varule::<Bytes>("Bytes", &[vec![1, 2, 3, 4], vec![0, 0]], |b| {
        let _ = (b.0, b.1, b.2.len());
    });
    fuzz_varule::<OnlyTail>("OnlyTail", &["tail".into(), "日本".into()], |t| {
        show(t);
    });
    fuzz_varule::<VarThroughMeta>("VarThroughMeta", &[b"\x01ok".to_vec()], |v| {
        valid_bool(v.as_bytes()[0]);
        let _ = (v.flag, v.rest.len());
    });

    let outer = |tag: u8, inner: Vec<u8>| [vec![tag], inner].concat();
    let seeds = [outer(7, named(1, 0, "in")), outer(0, named(2, 1, ""))];
    fuzz_varule::<Outer>("Outer", &seeds, |o| {
        let _ = o.tag;
        read_named(&o.inner);
    });

    let pairs = [
        vec![2, 0],
        ule_bytes(
            &[Pair {
                a: 1,
                b: 2u32.to_unaligned(),
            }; 2],
        ),
    ]
    .concat();
    fuzz_varule::<Pairs>("Pairs", &[pairs, vec![0, 0]], |p| {
        let _ = u16::from_unaligned(p.count);
        p.pairs.iter().for_each(show);
    });
}

/// Converts an accepted companion back into its struct and encodes that
/// again: every field is read, and the encoding is the input.
fn back_and_again<'a, S, C>(companion: &'a C)
where
    C: VarULE + ?Sized,
    S: QuorFrom<'a, C> + EncodeAsVarULE<C>,
{
    let back = S::quor_from(companion);
    assert_eq!(encoded::<C>(&back), companion.as_bytes());
}

#[test]
fn make_varule_companions_with_one_unsized_field() {
    let id = 0x0102_0304;
    let numbers = [1u32, u32::MAX];
    fuzz_varule::<RefStrULE>(
        "RefStrULE",
        &[encoded(&RefStr {
            id, value: "héllo"
        })],
        |c| {
            back_and_again::<RefStr, _>(c);
            show(c);
        },
    );
    let bytes = RefBytes { id, value: &[1, 2] };
    fuzz_varule::<RefBytesULE>("RefBytesULE", &[encoded(&bytes)], |c| {
        back_and_again::<RefBytes, _>(c)
    });
    let owned = OwnedStr {
        id,
        value: "owned".into(),
    };
    fuzz_varule::<OwnedStrULE>("OwnedStrULE", &[encoded(&owned)], |c| {
        let _ = (u32::from_unaligned(c.id), c.value.len());
    });
    let owned = OwnedBytes {
        id,
        value: vec![9, 8],
    };
    fuzz_varule::<OwnedBytesULE>("OwnedBytesULE", &[encoded(&owned)], |c| {
        let _ = (u32::from_unaligned(c.id), c.value.len());
    });
    let boxed = BoxedStr {
        id,
        value: "boxed".into(),
    };
    fuzz_varule::<BoxedStrULE>("BoxedStrULE", &[encoded(&boxed)], |c| {
        let _ = (u32::from_unaligned(c.id), c.value.len());
    });
    let boxed = BoxedBytes {
        id,
        value: Box::from(&[4u8, 5][..]),
    };
    fuzz_varule::<BoxedBytesULE>("BoxedBytesULE", &[encoded(&boxed)], |c| {
        let _ = (u32::from_unaligned(c.id), c.value.len());
    });
    let cow = CowStr {
        id,
        value: Cow::Borrowed("cow"),
    };
    fuzz_varule::<CowStrULE>("CowStrULE", &[encoded(&cow)], |c| {
        back_and_again::<CowStr, _>(c);
        show(c);
    });
    let cow = CowBytes {
        id,
        value: Cow::Borrowed(&[6, 7]),
    };
    fuzz_varule::<CowBytesULE>("CowBytesULE", &[encoded(&cow)], |c| {
        back_and_again::<CowBytes, _>(c)
    });
    let value = QuorVec::from(&numbers[..]);
    fuzz_varule::<NumbersULE>("NumbersULE", &[encoded(&Numbers { id, value })], |c| {
        back_and_again::<Numbers, _>(c);
        show(c);
    });
    let value = VarQuorVec::from(&["ab", "", "ç"][..]);
    fuzz_varule::<WordsULE>("WordsULE", &[encoded(&Words { id, value })], |c| {
        c.value
            .iter()
            .for_each(|word| assert!(word.len() <= c.value.as_bytes().len()));
        back_and_again::<Words, _>(c);
    });
    let value = VarQuorCow::from("var");
    fuzz_varule::<VarCowStrULE>("VarCowStrULE", &[encoded(&VarCowStr { id, value })], |c| {
        back_and_again::<VarCowStr, _>(c)
    });
}

#[test]
fn make_varule_companions_with_several_unsized_fields() {
    let counts = [3u32, 0];
    let entry = |key, word, senses: &[&str]| Entry {
        key,
        word: Cow::Borrowed(word),
        counts: QuorVec::from(&counts[..]),
        senses: VarQuorVec::from(senses),
    };
    let seeds = [
        encoded(&entry(1, "run", &["move", "flow"])),
        encoded(&entry(0, "", &[])),
    ];
    let accepted = fuzz_varule::<EntryULE>("EntryULE", &seeds, |c| {
        let _ = (c.word(), c.counts().to_vec(), c.senses().to_vec());
        back_and_again::<Entry, _>(c);
        show(c);
    });
    assert!(accepted >= seeds.len());

    let blob = Blob(7, "seven".into(), vec![0, 7]);
    fuzz_varule::<BlobULE>("BlobULE", &[encoded(&blob)], |c| {
        let _ = (c.field_1().len(), c.field_2().len());
    });
    let pairing = Pairing(9, "nine", Cow::Borrowed(&[9]));
    fuzz_varule::<PairingULE>("PairingULE", &[encoded(&pairing)], |c| {
        back_and_again::<Pairing, _>(c);
        show(c);
    });
    let wide = Wide {
        data: &[1, 2],
        label: "wide",
        flag: true,
    };
    fuzz_varule::<WideULE>("WideULE", &[encoded(&wide)], |c| {
        valid_bool(c.as_bytes()[0]);
        let back = Wide::quor_from(c);
        assert_eq!(encoded::<WideULE>(&back), c.as_bytes());
    });
}

#[test]
fn nested_make_varule_companions() {
    let inner = Inner {
        n: 1,
        name: Cow::Borrowed("in"),
    };
    fuzz_varule::<InnerULE>("InnerULE", &[encoded(&inner)], |c| {
        back_and_again::<Inner, _>(c);
        show(c);
    });
    let middle = Middle {
        weight: 5,
        inner: inner.clone(),
        notes: VarQuorVec::from(&["a", "bc"][..]),
    };
    fuzz_varule::<MiddleULE>("MiddleULE", &[encoded(&middle)], |c| {
        back_and_again::<Middle, _>(c);
        show(c);
    });
    let shell = Shell { tag: 'é', middle };
    fuzz_varule::<ShellULE>("ShellULE", &[encoded(&shell)], |c| {
        valid_char(c.as_bytes());
        back_and_again::<Shell, _>(c);
        show(c);
    });
}
