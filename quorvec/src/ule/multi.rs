//! `MultiFieldsULE`: a fixed number of variable-size fields in one buffer.

use super::{EncodeAsVarULE, MultiFieldsULE, UleError, VarULE};
use crate::vecs::{layout, VarQuorVecFormat};

impl<const N: usize, F: VarQuorVecFormat> MultiFieldsULE<N, F> {
    /// Checks that `bytes` holds an index of `N` fields and returns them as
    /// fields, without copying. The fields' contents are checked separately,
    /// with [`validate_field`](Self::validate_field).
    pub fn parse_bytes(bytes: &[u8]) -> Result<&Self, UleError> {
        <Self as VarULE>::parse_bytes(bytes)
    }

    /// The number of bytes `N` fields of these lengths take, index included.
    ///
    /// Panics if the fields do not fit the format `F`.
    pub fn compute_encoded_len_for(lengths: [usize; N]) -> usize {
        layout::encoded_len::<F>(lengths.into_iter()).unwrap_or_else(|| {
            panic!(
                "{N} fields of {lengths:?} bytes do not fit the {} index format",
                F::NAME
            )
        })
    }

    /// Writes the index for fields of these lengths into `output` and returns
    /// it as fields whose contents are still to be set with
    /// [`set_field_at`](Self::set_field_at).
    ///
    /// Panics unless `output.len()` is `compute_encoded_len_for(lengths)`.
    pub fn new_from_lengths_partially_initialized(
        lengths: [usize; N],
        output: &mut [u8],
    ) -> &mut Self {
        layout::write_index::<F>(lengths.into_iter(), output);
        // SAFETY: `Self` is `repr(transparent)` over `[u8]` (the marker is a
        // 1-aligned ZST), so the cast keeps address and length. `output` now
        // holds a valid index for `N` fields; every byte pattern of the field
        // contents is a valid `MultiFieldsULE`.
        unsafe { &mut *(output as *mut [u8] as *mut Self) }
    }

    /// Checks that field `index` is a valid `T`.
    ///
    /// # Safety
    ///
    /// `index` must be less than `N`.
    pub unsafe fn validate_field<T: VarULE + ?Sized>(&self, index: usize) -> Result<(), UleError> {
        // SAFETY: forwarded to the caller.
        T::validate_bytes(unsafe { self.field_bytes(index) })
    }

    /// Field `index` as a `T`.
    ///
    /// # Safety
    ///
    /// `index` must be less than `N`, and field `index` must have been
    /// accepted by `validate_field::<T>(index)` (or written by
    /// `set_field_at::<T, _>(index, ..)`).
    pub unsafe fn get_field<T: VarULE + ?Sized>(&self, index: usize) -> &T {
        // SAFETY: `index < N`, and the field is a valid `T`; both are the
        // caller's guarantees.
        unsafe { T::from_bytes_unchecked(self.field_bytes(index)) }
    }

    /// Writes field `index` as the encoding of `value`.
    ///
    /// Panics if `value`'s encoding does not have the length this field was
    /// given in `new_from_lengths_partially_initialized`.
    ///
    /// # Safety
    ///
    /// `index` must be less than `N`.
    pub unsafe fn set_field_at<T: VarULE + ?Sized, E: EncodeAsVarULE<T> + ?Sized>(
        &mut self,
        index: usize,
        value: &E,
    ) {
        // SAFETY: `index < N` is the caller's guarantee, and `self` holds a
        // valid index: safe code only gets a `&mut Self` from
        // `new_from_lengths_partially_initialized`, which writes one, or from
        // a box of validated or encoded bytes.
        let range = unsafe { layout::item_range::<F>(N, &self.bytes, index) };
        let field = &mut self.bytes[range];
        assert_eq!(
            value.encode_var_ule_len(),
            field.len(),
            "field {index} was given another length than its value encodes to"
        );
        value.encode_var_ule_write(field);
    }

    /// The bytes of field `index`.
    ///
    /// # Safety
    ///
    /// `index` must be less than `N`.
    unsafe fn field_bytes(&self, index: usize) -> &[u8] {
        // SAFETY: `self` holds a validated index for `N` fields (`validate_bytes`
        // accepted it, or `new_from_lengths_partially_initialized` wrote it),
        // and the caller guarantees `index < N`.
        unsafe { layout::item::<F>(N, &self.bytes, index) }
    }
}

// SAFETY: `MultiFieldsULE` is `repr(transparent)` over `[u8]`: alignment 1, no
// padding, and `from_bytes_unchecked` keeps the address and length of
// `bytes`. `validate_bytes` accepts exactly the buffers with a consistent
// index for `N` fields, which every unchecked read of the index relies on;
// field contents may be any bytes until read through `get_field`, whose
// callers must have validated them.
unsafe impl<const N: usize, F: VarQuorVecFormat> VarULE for MultiFieldsULE<N, F> {
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        layout::validate::<F>(N, bytes).map_err(|e| e.error::<Self>(bytes.len()))
    }

    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: transparent over `[u8]` (see above); the caller guarantees
        // that `validate_bytes` accepted `bytes`.
        unsafe { &*(bytes as *const [u8] as *const Self) }
    }
}
