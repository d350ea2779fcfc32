//! A variable-size companion written out as `#[make_varule]` would write it:
//! a fixed-size `id` and two variable-size fields in a `MultiFieldsULE`.

use std::borrow::Cow;

use quorvec::ule::{AsULE, EncodeAsVarULE, MultiFieldsULE, UleError, VarULE, ULE};
use quorvec::vecs::Index16;
use quorvec::{QuorSlice, QuorVec};

/// The user's struct.
pub struct Entry<'a> {
    pub id: u32,
    pub name: Cow<'a, str>,
    pub samples: QuorVec<'a, u16>,
}

/// Its companion.
#[repr(C, packed)]
pub struct EntryULE {
    pub id: <u32 as AsULE>::ULE,
    unsized_fields: Fields,
}

type Fields = MultiFieldsULE<2, Index16>;

/// Bytes before the variable-size fields.
const PREFIX: usize = core::mem::size_of::<<u32 as AsULE>::ULE>();

impl EntryULE {
    /// The `name` field.
    pub fn name(&self) -> &str {
        // SAFETY: 0 < 2, and `validate_bytes` validated field 0 as `str`.
        unsafe { self.unsized_fields.get_field::<str>(0) }
    }

    /// The `samples` field.
    pub fn samples(&self) -> &QuorSlice<u16> {
        // SAFETY: 1 < 2, and `validate_bytes` validated field 1 as `QuorSlice<u16>`.
        unsafe { self.unsized_fields.get_field::<QuorSlice<u16>>(1) }
    }
}

// SAFETY: `repr(C, packed)` of alignment-1 fields. `validate_bytes` checks the
// prefix, the index of the tail and both fields; `from_bytes_unchecked` keeps
// the address and takes the tail's metadata, its byte length, so the result
// covers exactly `bytes`.
unsafe impl VarULE for EntryULE {
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        let Some(last_field_bytes) = bytes.get(PREFIX..) else {
            return Err(UleError::parse::<Self>());
        };
        <<u32 as AsULE>::ULE as ULE>::validate_bytes(&bytes[..PREFIX])?;
        let multi = Fields::parse_bytes(last_field_bytes)?;
        // SAFETY: both indexes are below 2.
        unsafe {
            multi.validate_field::<str>(0)?;
            multi.validate_field::<QuorSlice<u16>>(1)?;
        }
        Ok(())
    }

    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: the caller validated `bytes`, so they hold the prefix and a
        // valid tail; the wide reference to the tail is (address, length).
        unsafe {
            let unsized_ref = Fields::from_bytes_unchecked(bytes.get_unchecked(PREFIX..));
            let (_ptr, metadata): (usize, usize) = core::mem::transmute(unsized_ref);
            let whole = core::ptr::slice_from_raw_parts(bytes.as_ptr(), metadata);
            &*(whole as *const Self)
        }
    }
}

// SAFETY: `encode_var_ule_len` is the prefix plus the multi-field length, and
// `encode_var_ule_write` fills exactly that: the prefix, then an index and
// fields written by their own encoders.
unsafe impl EncodeAsVarULE<EntryULE> for Entry<'_> {
    fn encode_var_ule_as_slices<R>(&self, _cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        unreachable!("other two methods implemented")
    }

    fn encode_var_ule_len(&self) -> usize {
        PREFIX + Fields::compute_encoded_len_for(self.lengths())
    }

    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        let (id, rest) = dst.split_at_mut(PREFIX);
        id.copy_from_slice(&self.id.to_le_bytes());
        let multi = Fields::new_from_lengths_partially_initialized(self.lengths(), rest);
        // SAFETY: both indexes are below 2.
        unsafe {
            multi.set_field_at::<str, str>(0, &*self.name);
            multi.set_field_at::<QuorSlice<u16>, QuorSlice<u16>>(1, &*self.samples);
        }
    }
}

impl Entry<'_> {
    /// The encoded lengths of the variable-size fields.
    fn lengths(&self) -> [usize; 2] {
        [self.name.len(), self.samples.as_bytes().len()]
    }
}
