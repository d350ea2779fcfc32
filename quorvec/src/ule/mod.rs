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
mod varule;

pub use chars::CharULE;
pub use encode::{encode_varule_to_box, EncodeAsVarULE};
pub use error::UleError;
pub use multi::MultiFieldsULE;
pub use plain::UnalignedLE;
pub use varule::VarULE;

#[cfg(feature = "derive")]
pub use quorvec_derive::{VarULE, ULE};

use core::mem::{size_of, size_of_val};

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
    note = "write `<{Self} as AsULE>::ULE`, the unaligned form that numbers, `char` and `#[make_ule(..)]` types have, instead of `{Self}`",
    note = "a slice `[T]` is read in place, so `T` must be `ULE` too: for `[{Self}]` write `[<{Self} as AsULE>::ULE]`, or use a `QuorVec<'a, {Self}>` field in a `#[make_varule]` struct",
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

/// Fails unless `len` is a whole number of `T` values (only 0 for a zero-sized `T`).
pub(crate) fn check_len<T: 'static>(len: usize) -> Result<(), UleError> {
    if len.is_multiple_of(size_of::<T>()) {
        Ok(())
    } else {
        Err(UleError::length::<T>(len))
    }
}
