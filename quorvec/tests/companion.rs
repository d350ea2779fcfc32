//! A variable-size companion written out by hand as `#[make_varule]` writes
//! it: a fixed-size field and two variable-size fields in a `MultiFieldsULE`.

// The code keeps the generated form, which these lints would rewrite.
#![allow(
    clippy::needless_lifetimes,
    clippy::needless_borrow,
    clippy::identity_op
)]

use std::borrow::Cow;

use quorvec::__quorvec_internal_reexport::QuorFrom;
use quorvec::maps::QuorMapKV;
use quorvec::ule::{
    encode_varule_to_box, AsULE, EncodeAsVarULE, MultiFieldsULE, UleError, VarULE, ULE,
};
use quorvec::vecs::Index16;
use quorvec::{QuorSlice, QuorVec, VarQuorVec};

/// The user's struct.
#[derive(Debug, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Entry<'a> {
    id: u32,
    name: Cow<'a, str>,
    samples: QuorVec<'a, u16>,
}

/// Its companion.
#[repr(C, packed)]
pub struct EntryULE {
    id: <u32 as AsULE>::ULE,
    unsized_fields: MultiFieldsULE<2, Index16>,
}

type Fields = quorvec::ule::MultiFieldsULE<2usize, quorvec::vecs::Index16>;

const ID_SIZE: usize = core::mem::size_of::<<u32 as AsULE>::ULE>();

impl EntryULE {
    /// Access the VarULE type behind the unsized `name` field
    pub fn name<'a>(&'a self) -> &'a str {
        // SAFETY: 0 < 2, and `validate_bytes` validated field 0 as `str`.
        unsafe { self.unsized_fields.get_field::<str>(0usize) }
    }

    /// Access the VarULE type behind the unsized `samples` field
    pub fn samples<'a>(&'a self) -> &'a quorvec::QuorSlice<u16> {
        // SAFETY: 1 < 2, and `validate_bytes` validated field 1 as `QuorSlice<u16>`.
        unsafe {
            self.unsized_fields
                .get_field::<quorvec::QuorSlice<u16>>(1usize)
        }
    }
}

// SAFETY: `encode_var_ule_len` is the fixed-size prefix plus the multi-field
// length, and `encode_var_ule_write` fills exactly that: the prefix, then an
// index and fields written by their own encoders.
unsafe impl<'a> EncodeAsVarULE<EntryULE> for Entry<'a> {
    fn encode_var_ule_as_slices<R>(&self, _cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        unreachable!("other two methods implemented")
    }

    fn encode_var_ule_len(&self) -> usize {
        ::core::mem::size_of::<<u32 as quorvec::ule::AsULE>::ULE>()
            + Fields::compute_encoded_len_for([
                <str as EncodeAsVarULE<str>>::encode_var_ule_len(&*self.name),
                <QuorSlice<u16> as EncodeAsVarULE<QuorSlice<u16>>>::encode_var_ule_len(
                    &*self.samples,
                ),
            ])
    }

    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        debug_assert_eq!(self.encode_var_ule_len(), dst.len());
        let out = &mut dst[..ID_SIZE];
        let unaligned = quorvec::ule::AsULE::to_unaligned(self.id);
        let unaligned_slice = &[unaligned];
        let src = <<u32 as AsULE>::ULE as ULE>::slice_as_bytes(unaligned_slice);
        out.copy_from_slice(src);
        let out = &mut dst[ID_SIZE..];
        let lengths = [
            <str as EncodeAsVarULE<str>>::encode_var_ule_len(&*self.name),
            <QuorSlice<u16> as EncodeAsVarULE<QuorSlice<u16>>>::encode_var_ule_len(&*self.samples),
        ];
        let multi = Fields::new_from_lengths_partially_initialized(lengths, out);
        // SAFETY: both indexes are below 2.
        unsafe {
            multi.set_field_at::<str, str>(0usize, &*self.name);
            multi.set_field_at::<QuorSlice<u16>, QuorSlice<u16>>(1usize, &*self.samples);
        }
    }
}

// SAFETY: forwards to the impl for `Entry`.
unsafe impl<'a> EncodeAsVarULE<EntryULE> for &'_ Entry<'a> {
    fn encode_var_ule_as_slices<R>(&self, _cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        unreachable!("other two methods implemented")
    }

    fn encode_var_ule_len(&self) -> usize {
        (**self).encode_var_ule_len()
    }

    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        (**self).encode_var_ule_write(dst)
    }
}

impl<'a> QuorFrom<'a, EntryULE> for Entry<'a> {
    fn quor_from(other: &'a EntryULE) -> Self {
        Self {
            id: <u32 as AsULE>::from_unaligned(other.id),
            name: <Cow<'a, str> as QuorFrom<'a, str>>::quor_from(&other.name()),
            samples: <QuorVec<'a, u16> as QuorFrom<'a, QuorSlice<u16>>>::quor_from(
                &other.samples(),
            ),
        }
    }
}

impl<'a> From<&'a EntryULE> for Entry<'a> {
    fn from(other: &'a EntryULE) -> Self {
        <Self as quorvec::__quorvec_internal_reexport::QuorFrom<'a, EntryULE>>::quor_from(other)
    }
}

const __IMPL_VARULE_FOR_ENTRY_ULE_SIZE: usize = 0 + ::core::mem::size_of::<<u32 as AsULE>::ULE>();

// SAFETY: `repr(C, packed)` of alignment-1 fields; `validate_bytes` checks the
// prefix and every field of the multi-field tail, and `from_bytes_unchecked`
// keeps the address and takes the tail's metadata, which for a `[u8]`-backed
// tail is the tail's byte length, so the result covers exactly `bytes`.
unsafe impl VarULE for EntryULE {
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        let Some(last_field_bytes) = bytes.get(ID_SIZE..) else {
            return Err(UleError::parse::<Self>());
        };
        <<u32 as AsULE>::ULE as ULE>::validate_bytes(&bytes[..ID_SIZE])?;
        let multi = quorvec::ule::MultiFieldsULE::<2usize, quorvec::vecs::Index16>::parse_bytes(
            last_field_bytes,
        )?;
        // SAFETY: both indexes are below 2.
        unsafe {
            multi.validate_field::<str>(0usize)?;
            multi.validate_field::<quorvec::QuorSlice<u16>>(1usize)?;
        }
        Ok(())
    }

    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: the caller validated `bytes`, so they hold the prefix and a
        // valid tail; the wide reference to the tail is (address, length).
        unsafe {
            let unsized_bytes = bytes.get_unchecked(__IMPL_VARULE_FOR_ENTRY_ULE_SIZE..);
            let unsized_ref = <quorvec::ule::MultiFieldsULE<2usize, quorvec::vecs::Index16> as quorvec::ule::VarULE>::from_bytes_unchecked(unsized_bytes);
            let (_ptr, metadata): (usize, usize) = ::core::mem::transmute(unsized_ref);
            // A raw slice, not a reference: a `&[u8]` of the tail's length would
            // cover only part of the struct.
            let entire_struct_as_slice: *const [u8] =
                ::core::ptr::slice_from_raw_parts(bytes.as_ptr(), metadata);
            &*(entire_struct_as_slice as *const Self)
        }
    }
}

impl core::cmp::PartialOrd for EntryULE {
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        Some(self.cmp(other))
    }
}

impl core::cmp::Ord for EntryULE {
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        let this =
            <Entry as quorvec::__quorvec_internal_reexport::QuorFrom<EntryULE>>::quor_from(self);
        let other =
            <Entry as quorvec::__quorvec_internal_reexport::QuorFrom<EntryULE>>::quor_from(other);
        <Entry as core::cmp::Ord>::cmp(&this, &other)
    }
}

impl core::cmp::PartialEq for EntryULE {
    fn eq(&self, other: &Self) -> bool {
        <Self as quorvec::ule::VarULE>::as_bytes(self)
            == <Self as quorvec::ule::VarULE>::as_bytes(other)
    }
}

impl core::cmp::Eq for EntryULE {}

impl<'a> quorvec::maps::QuorMapKV<'a> for EntryULE {
    type Container = quorvec::VarQuorVec<'a, EntryULE>;
    type Slice = quorvec::VarQuorSlice<EntryULE>;
    type GetType = EntryULE;
    type OwnedType = quorvec::__quorvec_internal_reexport::boxed::Box<EntryULE>;
}

impl core::fmt::Debug for EntryULE {
    fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {
        let this =
            <Entry as quorvec::__quorvec_internal_reexport::QuorFrom<EntryULE>>::quor_from(self);
        <Entry as core::fmt::Debug>::fmt(&this, f)
    }
}

impl quorvec::__quorvec_internal_reexport::borrow::ToOwned for EntryULE {
    type Owned = quorvec::__quorvec_internal_reexport::boxed::Box<Self>;

    fn to_owned(&self) -> Self::Owned {
        quorvec::ule::encode_varule_to_box(self)
    }
}

fn entry<'a>(id: u32, name: &'a str, samples: &[u16]) -> Entry<'a> {
    Entry {
        id,
        name: Cow::Borrowed(name),
        samples: QuorVec::from(samples),
    }
}

#[test]
fn entries_encode_and_read_back_in_place() {
    let cases = [
        entry(7, "seven", &[1, 2, 0xFFFF]),
        entry(0, "", &[]),
        entry(u32::MAX, "ü", &[9]),
    ];
    for original in &cases {
        let boxed: Box<EntryULE> = encode_varule_to_box(original);
        let bytes = boxed.as_bytes().to_vec();
        assert_eq!(bytes.len(), original.encode_var_ule_len());
        assert_eq!(
            encode_varule_to_box::<_, EntryULE>(&original).as_bytes(),
            bytes,
            "by reference"
        );

        let parsed = EntryULE::parse_bytes(&bytes).expect("encoded entries parse");
        assert_eq!(
            parsed.as_bytes().as_ptr(),
            bytes.as_ptr(),
            "parsing must not copy"
        );
        let back = Entry::from(parsed);
        assert_eq!(&back, original);
        assert!(matches!(back.name, Cow::Borrowed(_)) && !back.samples.is_owned());
        assert_eq!(*parsed.to_owned(), *parsed);
        assert_eq!(format!("{parsed:?}"), format!("{original:?}"));
    }

    // id, then the offset of the second field, then "ab" and one u16.
    let bytes = encode_varule_to_box::<_, EntryULE>(&entry(1, "ab", &[3]))
        .as_bytes()
        .to_vec();
    assert_eq!(bytes, [1, 0, 0, 0, 2, 0, b'a', b'b', 3, 0]);
}

#[test]
fn corrupted_entries_are_rejected() {
    let good = [1, 0, 0, 0, 2, 0, b'a', b'b', 3, 0];
    assert!(EntryULE::parse_bytes(&good).is_ok());
    let cases: &[(&[u8], UleError)] = &[
        (&good[..3], UleError::parse::<EntryULE>()),
        (&good[..5], UleError::invalid_length::<Fields>(1)),
        (
            &[1, 0, 0, 0, 7, 0, b'a', b'b', 3, 0],
            UleError::parse::<Fields>(),
        ),
        (
            &[1, 0, 0, 0, 1, 0, b'a', b'b', 3, 0],
            UleError::length::<<u16 as AsULE>::ULE>(3),
        ),
        (
            &[1, 0, 0, 0, 2, 0, 0xC3, b'b', 3, 0],
            UleError::parse::<str>(),
        ),
    ];
    for (bytes, want) in cases {
        assert_eq!(
            EntryULE::parse_bytes(bytes).err().as_ref(),
            Some(want),
            "{bytes:?}"
        );
    }
}

#[test]
fn companions_order_as_their_structs_and_compare_by_bytes() {
    let a = encode_varule_to_box::<_, EntryULE>(&entry(1, "b", &[]));
    let b = encode_varule_to_box::<_, EntryULE>(&entry(1, "b", &[0]));
    let c = encode_varule_to_box::<_, EntryULE>(&entry(2, "a", &[]));
    assert!(a < b && b < c, "ordered by id first, as Entry is");
    assert_eq!(a, encode_varule_to_box(&entry(1, "b", &[])));
}

#[test]
fn entries_are_stored_in_a_var_quor_vec() {
    fn column<'a, K: QuorMapKV<'a, Container = VarQuorVec<'a, EntryULE>> + ?Sized>(
        entries: &[Entry],
    ) -> K::Container {
        VarQuorVec::from(entries)
    }
    let entries = vec![entry(1, "one", &[1]), entry(2, "two", &[2, 2])];
    let owned = column::<EntryULE>(&entries);
    let bytes = owned.as_bytes().to_vec();
    let read = VarQuorVec::<EntryULE>::parse_bytes(&bytes).unwrap();
    let back: Vec<Entry> = read.iter().map(Entry::from).collect();
    assert_eq!(back, entries);
    assert_eq!(read, owned);
}
