//! Vectors of unaligned values that are read in place from byte buffers.
//!
//! - [`QuorSlice`] / [`QuorVec`]: fixed-size values, stored as their
//!   [`AsULE::ULE`] form back to back.
//! - [`VarQuorSlice`] / [`VarQuorVec`]: variable-size values (`str`, `[u8]`,
//!   ...) in one buffer with an offset index whose width is a
//!   [`VarQuorVecFormat`].
//!
//! The slices are the unsized, borrowed forms that parsing returns; the
//! vectors are borrowed or owned and dereference to them.

use core::marker::PhantomData;

use crate::ule::{AsULE, VarULE};

mod format;
pub(crate) mod layout;
mod quorslice;
mod quorvec;
pub(crate) mod varquorslice;
mod varquorvec;

pub use format::VarQuorVecFormat;
pub use quorvec::QuorVec;
pub use varquorslice::VarQuorSliceIter;
pub use varquorvec::VarQuorVec;

// The types that validation errors name are declared here, their impls in the
// submodules: `UleError` names a type by `core::any::type_name`, which gives the
// module a type is declared in, and this is the module users reach them through.

/// 16-bit little-endian counts and offsets.
#[derive(Debug, Clone, Copy, PartialEq, Eq, PartialOrd, Ord, Hash, Default)]
pub struct Index16;

/// 32-bit little-endian counts and offsets.
#[derive(Debug, Clone, Copy, PartialEq, Eq, PartialOrd, Ord, Hash, Default)]
pub struct Index32;

/// A slice of `T` values stored as their unaligned form `T::ULE`, read in place.
///
/// This is the borrowed, unsized counterpart of [`QuorVec`]:
/// `&QuorSlice<T>` is what a `QuorVec<T>` dereferences to and what
/// [`QuorSlice::parse_bytes`] returns. Elements are converted to `T` when read,
/// so `get` and `iter` return values, not references.
///
/// ```
/// use quorvec::QuorSlice;
///
/// // Little-endian u16 values 1, 2 and 515, at an odd address.
/// let buf = [0xEE, 0x01, 0x00, 0x02, 0x00, 0x03, 0x02];
/// let slice = QuorSlice::<u16>::parse_bytes(&buf[1..])?;
/// assert_eq!(slice.len(), 3);
/// assert_eq!(slice.get(2), Some(515));
/// assert_eq!(slice.iter().sum::<u16>(), 518);
/// assert_eq!(slice.as_bytes(), &buf[1..]);
/// assert!(QuorSlice::<u16>::parse_bytes(&buf[..2]).is_ok());
/// assert!(QuorSlice::<u16>::parse_bytes(&buf[..3]).is_err()); // not whole u16s
/// # Ok::<(), quorvec::ule::UleError>(())
/// ```
#[repr(transparent)]
pub struct QuorSlice<T: AsULE>([T::ULE]);

/// A list of variable-size values (`str`, `[u8]`, other [`VarULE`] types)
/// stored in one byte buffer with an offset index, read in place.
///
/// This is the borrowed, unsized counterpart of
/// [`VarQuorVec`], which builds such buffers. `F` is the
/// width of the index ([`Index16`] by default, see [`VarQuorVecFormat`]).
///
/// Byte layout, with `W` the width of `F` and all integers little-endian:
///
/// - no elements: no bytes at all;
/// - `n >= 1` elements: `n` (`W` bytes), then the start offsets of elements
///   `1..n` (`(n - 1) * W` bytes), then the elements' bytes back to back.
///   Offsets count from the start of the element bytes; element 0 starts at
///   0, each element ends where the next starts and the last ends at the end
///   of the buffer.
///
/// Validation accepts exactly these buffers: offsets that never decrease and
/// stay within the buffer, a count of at least 1 (so every list has one
/// encoding), and elements that are each a valid `T`.
///
/// ```
/// use quorvec::{VarQuorSlice, VarQuorVec};
///
/// let names = VarQuorVec::<str>::from(&["ab", "", "c"][..]);
/// let bytes = names.as_bytes();
/// assert_eq!(bytes, [3, 0, 2, 0, 2, 0, b'a', b'b', b'c']);
///
/// let slice = VarQuorSlice::<str>::parse_bytes(bytes)?;
/// assert_eq!(slice.len(), 3);
/// assert_eq!(slice.get(0), Some("ab"));
/// assert_eq!(slice.iter().collect::<Vec<_>>(), ["ab", "", "c"]);
///
/// // An offset past the end of the data.
/// assert!(VarQuorSlice::<str>::parse_bytes(&[2, 0, 9, 0, b'x']).is_err());
/// # Ok::<(), quorvec::ule::UleError>(())
/// ```
#[repr(transparent)]
pub struct VarQuorSlice<T: VarULE + ?Sized, F: VarQuorVecFormat = Index16> {
    marker: PhantomData<(F, Box<T>)>,
    bytes: [u8],
}
