//! `QuorSlice`: the unsized slice of fixed-size values in their unaligned form.

use core::cmp::Ordering;
use core::fmt;
use core::hash::{Hash, Hasher};

use super::QuorSlice;
use crate::ule::{AsULE, UleError, VarULE, ULE};

impl<T: AsULE> QuorSlice<T> {
    /// Validates `bytes` as a sequence of `T::ULE` and returns them as a slice, without copying.
    pub fn parse_bytes(bytes: &[u8]) -> Result<&Self, UleError> {
        T::ULE::parse_bytes_to_slice(bytes).map(Self::from_ule_slice)
    }

    /// Views a slice of unaligned values as a `QuorSlice`.
    pub const fn from_ule_slice(slice: &[T::ULE]) -> &Self {
        // SAFETY: `QuorSlice<T>` is `repr(transparent)` over `[T::ULE]`, so the
        // cast keeps address, length and validity.
        unsafe { &*(slice as *const [T::ULE] as *const Self) }
    }

    /// The empty slice.
    pub const fn new_empty<'a>() -> &'a Self {
        Self::from_ule_slice(&[])
    }

    /// The elements in their unaligned form.
    pub const fn as_ule_slice(&self) -> &[T::ULE] {
        &self.0
    }

    /// The bytes behind the elements, without copying.
    pub fn as_bytes(&self) -> &[u8] {
        T::ULE::slice_as_bytes(&self.0)
    }

    /// The number of elements.
    pub const fn len(&self) -> usize {
        self.0.len()
    }

    /// Whether there are no elements.
    pub const fn is_empty(&self) -> bool {
        self.0.is_empty()
    }

    /// The element at `index`, or `None` past the end.
    pub fn get(&self, index: usize) -> Option<T> {
        self.0.get(index).copied().map(T::from_unaligned)
    }

    /// The first element, or `None` when empty.
    pub fn first(&self) -> Option<T> {
        self.0.first().copied().map(T::from_unaligned)
    }

    /// The last element, or `None` when empty.
    pub fn last(&self) -> Option<T> {
        self.0.last().copied().map(T::from_unaligned)
    }

    /// The elements in order, converted to `T`.
    pub fn iter(&self) -> impl DoubleEndedIterator<Item = T> + ExactSizeIterator + '_ {
        self.0.iter().copied().map(T::from_unaligned)
    }

    /// Copies the elements into a `Vec<T>`.
    pub fn to_vec(&self) -> Vec<T> {
        self.iter().collect()
    }
}

// SAFETY: `QuorSlice<T>` is transparent over `[T::ULE]`, which has alignment 1
// and no padding because `T::ULE: ULE`. `validate_bytes` is the element
// type's validator, which accepts exactly whole sequences of valid values, and
// for those `from_bytes_unchecked` returns a slice of
// `bytes.len() / size_of::<T::ULE>()` elements at the address of `bytes`,
// covering exactly `bytes`.
unsafe impl<T: AsULE + 'static> VarULE for QuorSlice<T> {
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        T::ULE::validate_bytes(bytes)
    }

    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: the caller guarantees that `validate_bytes`, which is the
        // element type's validator, accepted `bytes`.
        Self::from_ule_slice(unsafe { T::ULE::slice_from_bytes_unchecked(bytes) })
    }
}

impl<T: AsULE> Default for &QuorSlice<T> {
    fn default() -> Self {
        QuorSlice::new_empty()
    }
}

impl<T: AsULE + fmt::Debug> fmt::Debug for QuorSlice<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_list().entries(self.iter()).finish()
    }
}

/// Equal when the elements, converted to `T`, are equal.
impl<T: AsULE + PartialEq> PartialEq for QuorSlice<T> {
    fn eq(&self, other: &Self) -> bool {
        self.len() == other.len() && self.iter().eq(other.iter())
    }
}

impl<T: AsULE + Eq> Eq for QuorSlice<T> {}

/// Lexicographic order of the elements, converted to `T`.
impl<T: AsULE + PartialOrd> PartialOrd for QuorSlice<T> {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        self.iter().partial_cmp(other.iter())
    }
}

impl<T: AsULE + Ord> Ord for QuorSlice<T> {
    fn cmp(&self, other: &Self) -> Ordering {
        self.iter().cmp(other.iter())
    }
}

/// Hashes as a slice of `T` does, consistent with `Eq`.
impl<T: AsULE + Hash> Hash for QuorSlice<T> {
    fn hash<H: Hasher>(&self, state: &mut H) {
        state.write_usize(self.len());
        self.iter().for_each(|value| value.hash(state));
    }
}
