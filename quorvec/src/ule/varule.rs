//! Dynamically sized types read in place from bytes.

use core::mem::size_of_val;

use super::utf8;
use super::{UleError, ULE};

/// A type, usually unsized, whose values are read in place from a byte slice.
///
/// Where [`ULE`] casts bytes to a slice of fixed-size values, `VarULE` casts a
/// whole byte slice to one value whose size is the length of the slice, as for
/// `str` and `[T]`.
///
/// # Safety
///
/// The provided methods reinterpret `&Self` as its bytes and copies of those
/// bytes as `Self`, so an implementor must guarantee all of the following:
///
/// 1. `Self` has alignment 1, and no padding: every byte of a value is
///    initialised.
/// 2. For every `bytes` accepted by `validate_bytes`,
///    `from_bytes_unchecked(bytes)` returns a reference that covers exactly
///    `bytes`: the same address, and `size_of_val` equal to `bytes.len()`.
/// 3. `validate_bytes` never accepts bytes for which that cast is undefined
///    behaviour or yields an invalid value, and it accepts the bytes of every
///    value of `Self` (`as_bytes` of any `&Self`).
/// 4. The provided methods are either not overridden or overridden with
///    implementations that keep their documented behaviour.
///
/// # Example
///
/// ```
/// use quorvec::ule::{UleError, VarULE};
///
/// let name = str::parse_bytes(b"quorvec")?;
/// assert_eq!(name, "quorvec");
/// assert_eq!(name.as_bytes().as_ptr(), name.as_ptr());
/// assert_eq!(str::parse_bytes(b"\xFF"), Err(UleError::ParseError { ty: "str" }));
///
/// let owned: Box<str> = name.to_boxed();
/// assert_eq!(&*owned, "quorvec");
/// # Ok::<(), UleError>(())
/// ```
#[diagnostic::on_unimplemented(
    label = "`{Self}` cannot be read in place as a variable-size type",
    note = "the last field of a `#[derive(VarULE)]` struct must be `VarULE`: `str` (not `String`), `[T]` of a `ULE` type `T` (not `Vec<T>`), `QuorSlice<T>`, `VarQuorSlice<T>` or another `VarULE` type",
    note = "a struct of ordinary fields (`String`, `Vec<T>`, `Cow<'a, str>`) gets a `VarULE` companion from `#[make_varule(..)]`"
)]
pub unsafe trait VarULE: 'static {
    /// Checks that `bytes` is the byte representation of a `Self`.
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError>;

    /// Returns `bytes` as a `Self` without checking them.
    ///
    /// # Safety
    ///
    /// `validate_bytes(bytes)` must return `Ok`.
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self;

    /// Validates `bytes` and returns them as a `Self`, without copying.
    fn parse_bytes(bytes: &[u8]) -> Result<&Self, UleError> {
        Self::validate_bytes(bytes)?;
        // SAFETY: `validate_bytes` has just accepted `bytes`.
        Ok(unsafe { Self::from_bytes_unchecked(bytes) })
    }

    /// Returns the bytes behind `self`, without copying.
    fn as_bytes(&self) -> &[u8] {
        let data = (self as *const Self).cast::<u8>();
        // SAFETY: `self` covers `size_of_val(self)` bytes from its address, all
        // initialised because `Self` has no padding; `u8` has alignment 1.
        unsafe { core::slice::from_raw_parts(data, size_of_val(self)) }
    }

    /// Copies `self` into a new box.
    fn to_boxed(&self) -> Box<Self> {
        let copy: Box<[u8]> = Box::from(self.as_bytes());
        let data = Box::into_raw(copy).cast::<u8>();
        // The copy is byte for byte `self`, so `self`'s metadata (slice length
        // and the like) describes it too.
        let ptr = with_data_ptr(self as *const Self as *mut Self, data);
        // SAFETY: `ptr` points at `size_of_val(self)` bytes allocated by `Box`
        // with alignment 1, which is the layout of `Self` with this metadata
        // (alignment 1 by the trait contract). The bytes are those of `self`, a
        // valid `Self`, and `ptr` has the provenance of the allocation.
        unsafe { Box::from_raw(ptr) }
    }
}

/// Returns `ptr` with its address and provenance replaced by those of `data`,
/// keeping its metadata.
///
/// Stable Rust has no function that combines an address with another
/// pointer's metadata (`with_metadata_of` is unstable), and building the box
/// pointer from a shared reference to the new allocation, e.g. through
/// `from_bytes_unchecked`, would give it read-only provenance, which is
/// undefined behaviour to deallocate through.
pub(crate) fn with_data_ptr<T: ?Sized>(mut ptr: *mut T, data: *mut u8) -> *mut T {
    let address_slot = (&mut ptr as *mut *mut T).cast::<*mut u8>();
    // SAFETY: `address_slot` points at the local `ptr`. Thin pointers are one
    // address; rustc lays out wide pointers as the address followed by the
    // metadata, so the first word is the address (the debug check below guards
    // that). Writing a `*mut u8` into it is in bounds and aligned either way.
    unsafe { address_slot.write(data) };
    debug_assert_eq!(
        ptr.cast::<u8>(),
        data,
        "pointer address is not its first word"
    );
    ptr
}

// SAFETY: `str` has alignment 1 and no padding. `validate_bytes` accepts
// exactly UTF-8, which is what `from_utf8_unchecked` requires, and the result
// covers exactly the input bytes.
unsafe impl VarULE for str {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        match utf8::ascii_prefix_if_utf8(bytes) {
            Some(_) => Ok(()),
            None => Err(UleError::parse::<str>()),
        }
    }

    #[inline]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &str {
        // SAFETY: the caller guarantees that `validate_bytes` accepted `bytes`,
        // so they are UTF-8.
        unsafe { core::str::from_utf8_unchecked(bytes) }
    }
}

// SAFETY: `[T]` has the alignment of `T` (1) and no padding. `T::validate_bytes`
// accepts exactly whole sequences of valid `T`, and for those
// `slice_from_bytes_unchecked` returns a slice covering exactly the input.
unsafe impl<T: ULE> VarULE for [T] {
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        T::validate_bytes(bytes)
    }

    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &[T] {
        // SAFETY: the caller guarantees that `validate_bytes`, which is
        // `T::validate_bytes`, accepted `bytes`.
        unsafe { T::slice_from_bytes_unchecked(bytes) }
    }
}
