//! The offset index shared by `VarQuorSlice` and `MultiFieldsULE`.
//!
//! `n` items are stored as the start offsets of items `1..n`, each
//! `F::WIDTH` little-endian bytes, followed by the items' bytes back to back.
//! Offsets count from the start of the item bytes. Item 0 starts at 0, item
//! `i` ends where item `i + 1` starts, and the last item ends at the end of
//! the buffer. No items take no bytes at all.
//!
//! A buffer passes [`validate`] when its index fits, its offsets never
//! decrease and none is past the end; the unchecked reads below rely on
//! exactly that.

use core::ops::Range;

use super::format::VarQuorVecFormat;
use crate::ule::utf8;
use crate::ule::UleError;

/// Bytes taken by the index of `count` items, or `None` if that overflows.
fn index_len<F: VarQuorVecFormat>(count: usize) -> Option<usize> {
    count.saturating_sub(1).checked_mul(F::WIDTH)
}

/// Why a buffer is not a valid index and data.
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
pub(crate) enum Malformed {
    /// Too short for its index, or data where there can be none.
    Length,
    /// An offset is smaller than the one before it, or past the end.
    Offsets,
}

impl Malformed {
    /// The error reported for a `len`-byte buffer read as an `Owner`.
    pub(crate) fn error<Owner: ?Sized + 'static>(self, len: usize) -> UleError {
        match self {
            Malformed::Length => UleError::invalid_length::<Owner>(len),
            Malformed::Offsets => UleError::parse::<Owner>(),
        }
    }
}

/// Checks that `bytes` holds the index and data of `count` items.
pub(crate) fn validate<F: VarQuorVecFormat>(count: usize, bytes: &[u8]) -> Result<(), Malformed> {
    if count == 0 {
        return match bytes.is_empty() {
            true => Ok(()),
            false => Err(Malformed::Length),
        };
    }
    let index = index_len::<F>(count).filter(|&len| len <= bytes.len());
    let (index, data) = bytes.split_at(index.ok_or(Malformed::Length)?);
    // Offsets that never decrease and end within the data all lie within it.
    let last = index.rchunks_exact(F::WIDTH).next().map_or(0, F::read);
    match ascending::<F>(index) && last <= data.len() {
        true => Ok(()),
        false => Err(Malformed::Offsets),
    }
}

/// Entries per chunk of the vectorised order check: a 64-byte line of
/// `Index32` offsets, in four independent 16-byte lanes.
const LANES: usize = 16;

/// Where the chunks start: loads that straddle cache lines slow the check, and
/// from a line boundary only one `Index32` load in eight does.
const CHUNK_ALIGN: usize = 64;

/// Whether the offsets in `index`, whole entries, never decrease.
///
/// Whole chunks past the first aligned entry go through the vectorised check;
/// the entries before it, those after the last whole chunk, and all of them
/// when the chunks cannot be proven ordered go through the plain loop.
fn ascending<F: VarQuorVecFormat>(index: &[u8]) -> bool {
    let entries = index.len() / F::WIDTH;
    let head = (index.as_ptr().align_offset(CHUNK_ALIGN) / F::WIDTH).min(entries);
    let body = &index[head * F::WIDTH..];
    let proven = proven_pairs::<F>(body);
    // The pairs up to the first body entry, then those the chunks did not prove.
    let to_body = &index[..((head + 1) * F::WIDTH).min(index.len())];
    pairs_ascending::<F>(to_body) & pairs_ascending::<F>(&body[proven * F::WIDTH..])
}

/// Whether each entry of `index` is at most the next; no early exit, so it
/// vectorises too, if less well than [`proven_pairs`].
fn pairs_ascending<F: VarQuorVecFormat>(index: &[u8]) -> bool {
    let entries = index.chunks_exact(F::WIDTH);
    let next = index
        .get(F::WIDTH..)
        .unwrap_or_default()
        .chunks_exact(F::WIDTH);
    entries
        .zip(next)
        .fold(true, |ordered, (a, b)| ordered & (F::read(a) <= F::read(b)))
}

/// How many leading pairs of neighbouring entries of `index` its whole chunks
/// prove ordered: all pairs of those chunks, or none.
///
/// When an entry `a` and the wrapping difference `d` from it to the next
/// entry are both below 2^31, `a + d` does not wrap, so the next entry is
/// `a + d >= a`. Both are OR-ed into one flag per lane: a decrease (or an
/// entry of 2^31 or more) sets a top bit and leaves the pairs to the plain
/// loop. Unlike a lane-wise unsigned comparison, which needs a sign flip of
/// both sides on baseline x86-64, this is one subtraction and two ORs a lane.
///
/// Out of line: inlined into a larger caller, LLVM has been seen to build the
/// lanes from single-entry loads and spill the flags, at a third of the speed.
#[inline(never)]
fn proven_pairs<F: VarQuorVecFormat>(index: &[u8]) -> usize {
    let firsts = index.chunks_exact(LANES * F::WIDTH);
    let seconds = index
        .get(F::WIDTH..)
        .unwrap_or_default()
        .chunks_exact(LANES * F::WIDTH);
    let mut flags = [0u32; LANES];
    let mut pairs = 0;
    for (a, b) in firsts.zip(seconds) {
        let (a, b) = (lanes::<F>(a), lanes::<F>(b));
        for ((flag, a), b) in flags.iter_mut().zip(a).zip(b) {
            *flag |= a | b.wrapping_sub(a);
        }
        pairs += LANES;
    }
    match flags.iter().fold(0, |all, flag| all | flag) >> 31 {
        0 => pairs,
        _ => 0,
    }
}

/// The `LANES` entries of `chunk` as `u32`s.
fn lanes<F: VarQuorVecFormat>(chunk: &[u8]) -> [u32; LANES] {
    let mut lanes = [0; LANES];
    for (lane, entry) in lanes.iter_mut().zip(chunk.chunks_exact(F::WIDTH)) {
        *lane = F::read_lane(entry);
    }
    lanes
}

/// Whether every item of a buffer that passed `validate::<F>(count, bytes)`,
/// with `count >= 1`, is UTF-8.
///
/// The items lie back to back and cover the data, so they are each UTF-8
/// exactly when the data is and every start offset falls on a char boundary.
/// One pass over the data is much faster than one per item when items are
/// short. Every byte of an ASCII prefix starts a char, and the offsets never
/// decrease, so only the offsets from the end back to that prefix are read.
pub(crate) fn items_are_utf8<F: VarQuorVecFormat>(count: usize, bytes: &[u8]) -> bool {
    let index = index_len::<F>(count).expect("checked by validate");
    let (index, data) = bytes.split_at(index);
    let Some(ascii) = utf8::ascii_prefix_if_utf8(data) else {
        return false;
    };
    // `validate` bounded every offset by the data length, which is a boundary
    // too; below it, a boundary is any byte but a continuation byte
    // (0b10xx_xxxx).
    index
        .rchunks_exact(F::WIDTH)
        .map(F::read)
        .take_while(|&start| start >= ascii)
        .fold(true, |all, start| {
            let byte = data.get(start).copied().unwrap_or(0);
            all & ((byte as i8) >= -0x40)
        })
}

/// The range of item `i` within `bytes`.
///
/// # Safety
///
/// `bytes` must have passed `validate::<F>(count, bytes)` and `i < count`.
pub(crate) unsafe fn item_range<F: VarQuorVecFormat>(
    count: usize,
    bytes: &[u8],
    i: usize,
) -> Range<usize> {
    debug_assert!(i < count);
    // Cannot overflow: `validate` computed the same product.
    let data = (count - 1) * F::WIDTH;
    // SAFETY: `entry` is only called for `i - 1` and, when `i` is not the
    // last item, for `i`: both below `count - 1`, so within the index of
    // `count - 1` entries that `validate` found inside `bytes`.
    let entry =
        |k: usize| F::read(unsafe { bytes.get_unchecked(k * F::WIDTH..(k + 1) * F::WIDTH) });
    let start = if i == 0 { 0 } else { entry(i - 1) };
    let end = if i + 1 == count {
        bytes.len() - data
    } else {
        entry(i)
    };
    // `validate` checked `start <= end <= bytes.len() - data`, so neither sum overflows.
    data + start..data + end
}

/// The bytes of item `i`.
///
/// # Safety
///
/// As for [`item_range`].
pub(crate) unsafe fn item<F: VarQuorVecFormat>(count: usize, bytes: &[u8], i: usize) -> &[u8] {
    // SAFETY: forwarded to the caller.
    let range = unsafe { item_range::<F>(count, bytes, i) };
    // SAFETY: `validate` bounded every range by `bytes.len()` (see `item_range`).
    unsafe { bytes.get_unchecked(range) }
}

/// Bytes needed for items of these lengths, or `None` when a start offset
/// does not fit `F` or the total overflows `usize`.
pub(crate) fn encoded_len<F: VarQuorVecFormat>(
    lengths: impl ExactSizeIterator<Item = usize>,
) -> Option<usize> {
    let mut total = index_len::<F>(lengths.len())?;
    let mut start = 0usize;
    for (i, len) in lengths.enumerate() {
        if i > 0 && start > F::MAX {
            return None;
        }
        start = start.checked_add(len)?;
        total = total.checked_add(len)?;
    }
    Some(total)
}

/// Writes the index of items of these lengths at the front of `out` and
/// returns the rest of `out`, where the items go in order.
///
/// Panics unless `out` has the length `encoded_len` gives for `lengths`.
pub(crate) fn write_index<F: VarQuorVecFormat>(
    lengths: impl ExactSizeIterator<Item = usize> + Clone,
    out: &mut [u8],
) -> &mut [u8] {
    let expected = encoded_len::<F>(lengths.clone()).unwrap_or_else(|| too_large::<F>());
    assert_eq!(
        out.len(),
        expected,
        "output buffer length does not match the encoded length"
    );
    let index = index_len::<F>(lengths.len()).expect("checked by encoded_len");
    let (index, data) = out.split_at_mut(index);
    let mut start = 0;
    let starts = lengths.map(|len| {
        start += len;
        start
    });
    for (entry, start) in index.chunks_exact_mut(F::WIDTH).zip(starts) {
        F::write(start, entry);
    }
    data
}

/// Writes `items` into `out`, the index as each item's start becomes known
/// and each item's `len(item)` bytes with `write`; one pass, no list of lengths.
///
/// Panics unless `out` has the length `encoded_len` gives for the items'
/// lengths, which the caller has checked before anything was written.
pub(crate) fn write_items<F: VarQuorVecFormat, A>(
    items: &[A],
    out: &mut [u8],
    len: impl Fn(&A) -> usize,
    write: impl Fn(&A, &mut [u8]),
) {
    let index = index_len::<F>(items.len()).expect("checked by encoded_len");
    let (index, mut data) = out.split_at_mut(index);
    let mut entries = index.chunks_exact_mut(F::WIDTH);
    let mut start = 0;
    for (i, item) in items.iter().enumerate() {
        if i > 0 {
            F::write(
                start,
                entries.next().expect("one entry per item after the first"),
            );
        }
        let (bytes, rest) = core::mem::take(&mut data).split_at_mut(len(item));
        write(item, bytes);
        data = rest;
        start += bytes.len();
    }
    assert!(
        data.is_empty(),
        "items changed their encoded length while written"
    );
}

/// Panics because items do not fit the index format `F`.
pub(crate) fn too_large<F: VarQuorVecFormat>() -> ! {
    panic!(
        "the items do not fit the {} index format (too many, or too many bytes before the last)",
        F::NAME
    )
}
