//! Traits for types that are read in place from unaligned bytes.
//!
//! "ULE" stands for *unaligned little-endian*: the fixed-size types here store
//! their value as little-endian bytes in a type of alignment 1, so a slice of
//! them can be cast from any `&[u8]` once its bytes have been validated.

mod chars;
mod encode;
mod error;
mod multi;
mod plain;
pub(crate) mod utf8;
mod varule;

pub use encode::{encode_varule_to_box, EncodeAsVarULE};
pub use error::UleError;
pub use varule::VarULE;

#[cfg(feature = "derive")]
#[doc = include_str!("../../docs/derive_varule.md")]
pub use quorvec_derive::VarULE;
#[cfg(feature = "derive")]
#[doc = include_str!("../../docs/derive_ule.md")]
pub use quorvec_derive::ULE;

use core::marker::PhantomData;
use core::mem::{size_of, size_of_val};

use crate::vecs::VarQuorVecFormat;

/// A fixed-size type of alignment 1 whose values can be read in place from bytes.
///
/// `parse_bytes_to_slice` turns any byte slice into a `&[Self]` after checking
/// it, without copying; `slice_as_bytes` goes back.
///
/// # Safety
///
/// The provided methods cast between `&[u8]` and `&[Self]`, so an implementor
/// must guarantee all of the following:
///
/// 1. `Self` has alignment 1 (`align_of::<Self>() == 1`).
/// 2. `Self` has no padding: every byte of every value is initialised.
/// 3. `validate_bytes` returns `Ok` for exactly the byte sequences that are a
///    valid sequence of `Self` values laid end to end. In particular it rejects
///    every length that is not a multiple of `size_of::<Self>()` (for a
///    zero-sized `Self`, every length but 0), and it accepts the empty slice.
/// 4. The provided methods are either not overridden or overridden with
///    implementations that keep their documented behaviour (same address, same
///    length, same validation).
///
/// # Example
///
/// ```
/// use quorvec::ule::{UleError, ULE};
///
/// assert_eq!(bool::parse_bytes_to_slice(&[1, 0, 1])?, [true, false, true]);
/// assert!(matches!(
///     bool::parse_bytes_to_slice(&[1, 2]),
///     Err(UleError::ParseError { ty: "bool" })
/// ));
/// # Ok::<(), UleError>(())
/// ```
#[diagnostic::on_unimplemented(
    label = "`{Self}` is not an unaligned type",
    note = "if `{Self}` is a number, a `char` or a `#[make_ule(..)]` type, write its unaligned form `<{Self} as AsULE>::ULE` instead",
    note = "the elements of a slice read in place must be `ULE` too: for numbers write `[<{Self} as AsULE>::ULE]`, or use a `QuorVec<'a, {Self}>` field in a `#[make_varule]` struct",
    note = "`String` and `Vec<T>` are not fixed-size: store them as `str` or `[T]` in the last field of a `#[derive(VarULE)]` struct, or use `#[make_varule(..)]`"
)]
pub unsafe trait ULE: Sized + Copy + 'static {
    /// Checks that `bytes` is a valid sequence of `Self` values.
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError>;

    /// Validates `bytes` and returns them as a slice of `Self`, without copying.
    fn parse_bytes_to_slice(bytes: &[u8]) -> Result<&[Self], UleError> {
        Self::validate_bytes(bytes)?;
        // SAFETY: `validate_bytes` has just accepted `bytes`.
        Ok(unsafe { Self::slice_from_bytes_unchecked(bytes) })
    }

    /// Returns `bytes` as a slice of `Self` without checking them.
    ///
    /// # Safety
    ///
    /// `validate_bytes(bytes)` must return `Ok`.
    unsafe fn slice_from_bytes_unchecked(bytes: &[u8]) -> &[Self] {
        // A zero-sized type has no valid non-empty byte sequence, so its only
        // valid slice of bytes maps to the empty slice.
        let len = bytes.len().checked_div(size_of::<Self>()).unwrap_or(0);
        // SAFETY: `Self` has alignment 1, so any address is aligned for it. The
        // caller guarantees that `bytes` is a valid sequence of `Self`, so it
        // holds `len` initialised, valid values that live as long as `bytes`.
        unsafe { core::slice::from_raw_parts(bytes.as_ptr().cast::<Self>(), len) }
    }

    /// Returns the bytes behind `slice`, without copying.
    fn slice_as_bytes(slice: &[Self]) -> &[u8] {
        // SAFETY: `slice` covers `size_of_val(slice)` bytes that are all
        // initialised because `Self` has no padding; `u8` has alignment 1.
        unsafe { core::slice::from_raw_parts(slice.as_ptr().cast::<u8>(), size_of_val(slice)) }
    }
}

/// An ordinary type paired with an unaligned form it converts to and from.
///
/// Store `Self::ULE` in byte buffers and convert at the edges. Integers and
/// floats use little-endian [`UnalignedLE`] byte arrays, `char` uses the
/// 3-byte [`CharULE`], and `u8`, `i8` and `bool` are their own unaligned form.
///
/// ```
/// use quorvec::ule::{AsULE, UnalignedLE};
///
/// let unaligned: UnalignedLE<4> = 0x1234_5678_u32.to_unaligned();
/// assert_eq!(unaligned.0, [0x78, 0x56, 0x34, 0x12]);
/// assert_eq!(u32::from_unaligned(unaligned), 0x1234_5678);
/// ```
#[diagnostic::on_unimplemented(
    label = "`{Self}` has no unaligned form",
    note = "`#[make_ule]` and `#[make_varule]` store a field of type `T` as `<T as AsULE>::ULE`, which integers, floats, `bool`, `char`, arrays of them and `#[make_ule]` types have",
    note = "give a struct or enum of your own an unaligned form with `#[make_ule(..)]`; variable-size data (`&str`, `String`, `Vec<T>`, `Cow<'a, str>`) needs a `#[make_varule]` struct"
)]
pub trait AsULE: Copy {
    /// The unaligned form of `Self`.
    type ULE: ULE;

    /// Converts `self` to its unaligned form.
    fn to_unaligned(self) -> Self::ULE;

    /// Converts an unaligned value back into `Self`.
    fn from_unaligned(unaligned: Self::ULE) -> Self;
}

// The unaligned types are declared here, their impls in the submodules:
// `UleError` names a type by `core::any::type_name`, which gives the module a
// type is declared in, and this is the module users reach them through.

/// `N` bytes holding a little-endian value, with alignment 1.
///
/// The unaligned form of the multi-byte integers and the floats: `u32` is
/// stored as `UnalignedLE<4>`, `f64` as `UnalignedLE<8>`. Every byte pattern
/// is valid.
///
/// ```
/// use quorvec::ule::{AsULE, UnalignedLE};
///
/// assert_eq!((-2_i16).to_unaligned(), UnalignedLE([0xFE, 0xFF]));
/// assert_eq!(f32::from_unaligned(UnalignedLE([0, 0, 0x80, 0x3F])), 1.0);
/// ```
#[repr(transparent)]
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub struct UnalignedLE<const N: usize>(pub [u8; N]);

/// A `char` stored as the 3 little-endian low bytes of its scalar value.
///
/// Every Unicode scalar value is below `0x11_0000`, so 3 bytes hold it. Only
/// bytes that encode a scalar value are valid: surrogates (`0xD800..=0xDFFF`)
/// and values above `0x10_FFFF` are rejected.
///
/// ```
/// use quorvec::ule::{AsULE, CharULE, ULE};
///
/// let encoded = CharULE::slice_as_bytes(&['é'.to_unaligned()]).to_vec();
/// assert_eq!(encoded, [0xE9, 0x00, 0x00]);
/// assert!(CharULE::parse_bytes_to_slice(&[0x00, 0xD8, 0x00]).is_err()); // U+D800
/// ```
#[repr(transparent)]
#[derive(Clone, Copy, PartialEq, Eq, Hash)]
// Private so that safe code outside `ule` can only build values that hold a
// scalar value.
pub struct CharULE([u8; 3]);

/// `N` variable-size fields stored in one buffer with an offset index.
///
/// A `#[make_varule]` companion whose struct has several variable-size fields
/// (say a `Cow<str>` and a `Vec<u8>`) keeps them all in its last field, of
/// this type. The fields are untyped here: the companion records which type
/// each has, validates each with [`validate_field`](Self::validate_field)
/// and reads each with [`get_field`](Self::get_field).
///
/// Byte layout, with `W` the width of the format `F` and integers
/// little-endian: the start offsets of fields `1..N` (`(N - 1) * W` bytes),
/// then the fields' bytes back to back. Offsets count from the start of the
/// field bytes; field 0 starts at 0, each field ends where the next starts
/// and the last ends at the end of the buffer. This is the layout of a
/// [`VarQuorSlice`](crate::VarQuorSlice) without its count, which `N` gives.
///
/// ```
/// use quorvec::ule::MultiFieldsULE;
/// use quorvec::vecs::Index16;
///
/// type Fields = MultiFieldsULE<2, Index16>;
///
/// // Encode a `str` field and a `[u8]` field (each encodes as its own bytes).
/// let (name, data): (&str, &[u8]) = ("key", &[1, 2]);
/// let lengths = [name.len(), data.len()];
/// let mut buf = vec![0; Fields::compute_encoded_len_for(lengths)];
/// let multi = Fields::new_from_lengths_partially_initialized(lengths, &mut buf);
/// // SAFETY: both indexes are below 2.
/// unsafe {
///     multi.set_field_at::<str, _>(0, name);
///     multi.set_field_at::<[u8], _>(1, data);
/// }
/// assert_eq!(buf, [3, 0, b'k', b'e', b'y', 1, 2]);
///
/// // Decode: check the index, then each field with its type.
/// let multi = Fields::parse_bytes(&buf)?;
/// // SAFETY: both indexes are below 2, and each field is read as the type it
/// // was validated as.
/// unsafe {
///     multi.validate_field::<str>(0)?;
///     multi.validate_field::<[u8]>(1)?;
///     assert_eq!(multi.get_field::<str>(0), "key");
///     assert_eq!(multi.get_field::<[u8]>(1), [1, 2]);
/// }
/// # Ok::<(), quorvec::ule::UleError>(())
/// ```
#[repr(transparent)]
pub struct MultiFieldsULE<const N: usize, F: VarQuorVecFormat> {
    format: PhantomData<F>,
    bytes: [u8],
}

/// Fails unless `len` is a whole number of `T` values (only 0 for a zero-sized `T`).
pub(crate) fn check_len<T: 'static>(len: usize) -> Result<(), UleError> {
    if len.is_multiple_of(size_of::<T>()) {
        Ok(())
    } else {
        Err(UleError::invalid_length::<T>(len))
    }
}
