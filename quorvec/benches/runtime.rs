//! Runtime benchmarks over 1 MB inputs: validation, field reads, iteration and
//! encoding, each beside the plain-Rust operation it should keep up with.

mod support;

use std::borrow::Cow;
use std::hint::black_box;

use criterion::{criterion_group, criterion_main, BenchmarkId, Criterion, Throughput};
use quorvec::ule::{encode_varule_to_box, AsULE, CharULE, ULE};
use quorvec::vecs::Index32;
use quorvec::{make_varule, QuorVec, VarQuorSlice, VarQuorVec};

use support::{random_bytes, strings, XorShift, INPUT_BYTES};

/// Lists this large need 32-bit offsets.
type StrList = VarQuorSlice<str, Index32>;

/// Word lists (short elements) and line lists (long ones), of mixed text
/// (one char in ten outside ASCII) or ASCII: `(name, min, max characters, ASCII)`.
const STRING_SHAPES: &[(&str, usize, usize, bool)] = &[
    ("words", 2, 12, false),
    ("lines", 40, 200, false),
    ("ascii_words", 2, 12, true),
    ("ascii_lines", 40, 200, true),
];

/// `VarQuorSlice<str>` validation beside `core::str::from_utf8` of its text.
fn str_list_validation(c: &mut Criterion) {
    let mut group = c.benchmark_group("str_list_validation");
    for &(shape, min, max, ascii) in STRING_SHAPES {
        let elements = strings(1, INPUT_BYTES, min, max, ascii);
        let text = elements.concat();
        let list = VarQuorVec::<str, Index32>::from(&elements);
        let bytes = list.as_bytes();
        // Both rows count the text only, so their throughputs compare directly.
        group.throughput(Throughput::Bytes(text.len() as u64));
        group.bench_with_input(
            BenchmarkId::new("from_utf8", shape),
            text.as_bytes(),
            |b, t| b.iter(|| core::str::from_utf8(black_box(t)).is_ok()),
        );
        group.bench_with_input(
            BenchmarkId::new("VarQuorSlice", shape),
            bytes,
            |b, bytes| b.iter(|| StrList::parse_bytes(black_box(bytes)).is_ok()),
        );
        group.bench_with_input(BenchmarkId::new("VarQuorVec", shape), bytes, |b, bytes| {
            b.iter(|| VarQuorVec::<str, Index32>::parse_bytes(black_box(bytes)).is_ok())
        });
    }
    group.finish();
}

/// A record with a fixed-size field and two variable-size ones; its companion
/// keeps the variable-size fields behind one index.
#[make_varule(EntryULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
struct Entry<'a> {
    id: u32,
    name: Cow<'a, str>,
    samples: QuorVec<'a, u16>,
}

/// Entries of a few-byte name and a handful of samples, about 1 MB encoded.
fn entries() -> Vec<u8> {
    let names = strings(2, INPUT_BYTES / 2, 2, 16, false);
    let mut rng = XorShift::new(3);
    let samples: Vec<Vec<u16>> = names
        .iter()
        .map(|_| (0..rng.below(8)).map(|_| rng.next() as u16).collect())
        .collect();
    let entries: Vec<Entry> = names
        .iter()
        .zip(&samples)
        .enumerate()
        .map(|(i, (name, samples))| Entry {
            id: i as u32,
            name: Cow::Borrowed(name),
            samples: QuorVec::from(&samples[..]),
        })
        .collect();
    VarQuorVec::<EntryULE, Index32>::from(&entries)
        .as_bytes()
        .to_vec()
}

/// A list of `#[make_varule]` companions: validation, and reading every field.
fn companion(c: &mut Criterion) {
    let bytes = entries();
    let list = VarQuorSlice::<EntryULE, Index32>::parse_bytes(&bytes).expect("encoded entries");
    let mut group = c.benchmark_group("companion");
    group.throughput(Throughput::Bytes(bytes.len() as u64));
    group.bench_function("validate", |b| {
        b.iter(|| VarQuorSlice::<EntryULE, Index32>::parse_bytes(black_box(&bytes)).is_ok())
    });
    group.bench_function("read_fields", |b| {
        b.iter(|| {
            black_box(list).iter().fold(0u64, |acc, entry| {
                let samples = entry.samples().iter().map(u64::from).sum::<u64>();
                acc + u64::from(u32::from_unaligned(entry.id)) + entry.name().len() as u64 + samples
            })
        })
    });
    group.finish();
}

/// `QuorVec<u32>` iteration beside iterating a `&[u32]`.
fn u32_iteration(c: &mut Criterion) {
    let bytes = random_bytes(4, INPUT_BYTES);
    let native: Vec<u32> = bytes
        .chunks_exact(4)
        .map(|c| u32::from_le_bytes(c.try_into().expect("4 bytes")))
        .collect();
    let vec = QuorVec::<u32>::parse_bytes(&bytes).expect("any whole number of u32");
    let mut group = c.benchmark_group("u32_iteration");
    group.throughput(Throughput::Bytes(bytes.len() as u64));
    group.bench_function("slice", |b| {
        b.iter(|| {
            black_box(&native[..])
                .iter()
                .fold(0u32, |a, &v| a.wrapping_add(v))
        })
    });
    group.bench_function("QuorVec", |b| {
        b.iter(|| black_box(&vec).iter().fold(0u32, |a, v| a.wrapping_add(v)))
    });
    group.finish();
}

/// A derived fixed-size struct with fields that need checking.
#[derive(Copy, Clone, quorvec::ule::ULE)]
#[repr(C, packed)]
struct Sample {
    sensor: u8,
    valid: bool,
    millivolts: <u32 as AsULE>::ULE,
    unit: CharULE,
}

/// The checks `Sample`'s validator makes, written by hand.
fn samples_valid_by_hand(bytes: &[u8]) -> bool {
    bytes.len().is_multiple_of(9)
        && bytes.chunks_exact(9).all(|s| {
            s[1] <= 1 && char::from_u32(u32::from_le_bytes([s[6], s[7], s[8], 0])).is_some()
        })
}

/// `derive(ULE)` slice validation beside the same checks written by hand.
fn derived_slice_validation(c: &mut Criterion) {
    let mut rng = XorShift::new(5);
    let len = INPUT_BYTES / 9 * 9;
    let bytes: Vec<u8> = (0..len / 9)
        .flat_map(|_| {
            let unit = char::from_u32(rng.below(0xD800) as u32).expect("below the surrogates");
            let [u0, u1, u2, _] = (unit as u32).to_le_bytes();
            let [m0, m1, m2, m3] = (rng.next() as u32).to_le_bytes();
            [
                rng.next() as u8,
                (rng.next() & 1) as u8,
                m0,
                m1,
                m2,
                m3,
                u0,
                u1,
                u2,
            ]
        })
        .collect();
    assert!(samples_valid_by_hand(&bytes));
    let mut group = c.benchmark_group("derived_slice_validation");
    group.throughput(Throughput::Bytes(bytes.len() as u64));
    group.bench_function("by_hand", |b| {
        b.iter(|| samples_valid_by_hand(black_box(&bytes)))
    });
    group.bench_function("derive(ULE)", |b| {
        b.iter(|| Sample::parse_bytes_to_slice(black_box(&bytes)).is_ok())
    });
    group.finish();
}

/// `encode_varule_to_box` beside copying the encoded bytes with `Vec::extend_from_slice`.
fn encoding(c: &mut Criterion) {
    let elements = strings(6, INPUT_BYTES, 2, 12, false);
    let text = elements.concat();
    let list_bytes = VarQuorVec::<str, Index32>::from(&elements)
        .as_bytes()
        .to_vec();
    let mut group = c.benchmark_group("encoding");
    for (name, bytes) in [("str", text.as_bytes()), ("str_list", &list_bytes[..])] {
        group.throughput(Throughput::Bytes(bytes.len() as u64));
        group.bench_with_input(
            BenchmarkId::new("extend_from_slice", name),
            bytes,
            |b, bytes| {
                b.iter(|| {
                    let mut v = Vec::new();
                    v.extend_from_slice(black_box(bytes));
                    v
                })
            },
        );
    }
    group.bench_function(BenchmarkId::new("encode_varule_to_box", "str"), |b| {
        b.iter(|| encode_varule_to_box::<String, str>(black_box(&text)))
    });
    group.bench_function(BenchmarkId::new("encode_varule_to_box", "str_list"), |b| {
        b.iter(|| encode_varule_to_box::<_, StrList>(black_box(&elements)))
    });
    group.finish();
}

criterion_group!(
    benches,
    str_list_validation,
    companion,
    u32_iteration,
    derived_slice_validation,
    encoding
);
criterion_main!(benches);
