//! The index formats of variable-size containers: how wide counts and offsets are.

use core::fmt::Debug;
use core::hash::Hash;

use super::{Index16, Index32};

/// The width of the counts and offsets in the index of a
/// [`VarQuorSlice`](crate::VarQuorSlice) or a
/// [`MultiFieldsULE`](crate::ule::MultiFieldsULE).
///
/// [`Index16`] (the default) stores them in 2 bytes, so a list holds at most
/// 65 535 elements and its last element starts at most 65 535 bytes into the
/// element data; [`Index32`] stores them in 4 bytes. Building a list that does
/// not fit its format panics (or fails, with
/// [`VarQuorVec::try_from_elements`](crate::VarQuorVec::try_from_elements)).
/// The trait is sealed: the byte layout of every format is fixed here.
///
/// ```
/// use quorvec::vecs::{Index16, Index32};
/// use quorvec::VarQuorVec;
///
/// let words = ["a"; 3];
/// let narrow = VarQuorVec::<str, Index16>::from(&words[..]);
/// let wide = VarQuorVec::<str, Index32>::from(&words[..]);
/// // count and two offsets, then the data
/// assert_eq!(narrow.as_bytes().len(), 3 * 2 + 3);
/// assert_eq!(wide.as_bytes().len(), 3 * 4 + 3);
///
/// let many = vec![""; 70_000];
/// assert!(VarQuorVec::<str, Index16>::try_from_elements(&many).is_none());
/// assert_eq!(VarQuorVec::<str, Index32>::from(&many[..]).len(), 70_000);
/// ```
pub trait VarQuorVecFormat:
    sealed::Sealed + Copy + Debug + Default + Eq + Ord + Hash + Send + Sync + 'static
{
}

impl VarQuorVecFormat for Index16 {}
impl VarQuorVecFormat for Index32 {}

pub(crate) mod sealed {
    /// The encoding of one count or offset; only this crate implements it.
    pub trait Sealed {
        /// Bytes per count or offset.
        const WIDTH: usize;
        /// The largest count or offset the format holds.
        const MAX: usize;
        /// Name used in panic messages.
        const NAME: &'static str;

        /// Reads a value from exactly `WIDTH` bytes.
        fn read(bytes: &[u8]) -> usize;

        /// Reads a value from exactly `WIDTH` bytes as a `u32`, the lane type
        /// of the vectorised index check.
        fn read_lane(bytes: &[u8]) -> u32;

        /// Writes `value` (at most `MAX`) into exactly `WIDTH` bytes.
        fn write(value: usize, out: &mut [u8]);
    }
}

/// Implements `Sealed` for a format stored as the little-endian bytes of `$int`.
macro_rules! int_format {
    ($format:ty, $int:ty) => {
        impl sealed::Sealed for $format {
            const WIDTH: usize = core::mem::size_of::<$int>();
            // `usize` is at least 16 bits wide; on targets where it is
            // narrower than `$int`, offsets beyond `usize::MAX` cannot occur.
            const MAX: usize = if (<$int>::MAX as u128) > (usize::MAX as u128) {
                usize::MAX
            } else {
                <$int>::MAX as usize
            };
            const NAME: &'static str = stringify!($format);

            #[inline]
            fn read(bytes: &[u8]) -> usize {
                let mut le = [0; core::mem::size_of::<$int>()];
                le.copy_from_slice(bytes);
                // Saturates where `usize` is narrower: such an offset is past
                // every buffer, so validation rejects it.
                usize::try_from(<$int>::from_le_bytes(le)).unwrap_or(usize::MAX)
            }

            #[inline]
            fn read_lane(bytes: &[u8]) -> u32 {
                let mut le = [0; core::mem::size_of::<$int>()];
                le.copy_from_slice(bytes);
                u32::from(<$int>::from_le_bytes(le))
            }

            #[inline]
            fn write(value: usize, out: &mut [u8]) {
                let value = <$int>::try_from(value).expect("value checked against MAX");
                out.copy_from_slice(&value.to_le_bytes());
            }
        }
    };
}

int_format!(Index16, u16);
int_format!(Index32, u32);
