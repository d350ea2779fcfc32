//! `VarQuorSlice`: a list of variable-size values in one buffer, read in place.

use core::any::TypeId;
use core::cmp::Ordering;
use core::fmt;
use core::hash::{Hash, Hasher};
use core::iter::FusedIterator;

use super::{layout, VarQuorSlice, VarQuorVecFormat};
use crate::ule::{EncodeAsVarULE, UleError, VarULE};

/// Panic message of encoders handed a buffer of another length than they asked for.
pub(crate) const WRONG_BUFFER_LENGTH: &str =
    "buffer length differs from the encoded length (encode_var_ule_len)";

impl<T: VarULE + ?Sized, F: VarQuorVecFormat> VarQuorSlice<T, F> {
    /// The empty list.
    pub const fn new_empty<'a>() -> &'a Self {
        // SAFETY: no bytes are the empty list, which is valid for every `T`.
        unsafe { Self::from_bytes_unchecked_const(&[]) }
    }

    /// Validates `bytes` as a list of `T` and returns them as a slice, without copying.
    pub fn parse_bytes(bytes: &[u8]) -> Result<&Self, UleError> {
        <Self as VarULE>::parse_bytes(bytes)
    }

    /// The bytes of the whole list, index included.
    pub const fn as_bytes(&self) -> &[u8] {
        &self.bytes
    }

    /// The number of elements.
    pub fn len(&self) -> usize {
        match self.bytes.get(..F::WIDTH) {
            Some(count) => F::read(count),
            None => 0,
        }
    }

    /// Whether there are no elements.
    pub const fn is_empty(&self) -> bool {
        self.bytes.is_empty()
    }

    /// The element at `index`, or `None` past the end.
    pub fn get(&self, index: usize) -> Option<&T> {
        // SAFETY: `index` is checked against the length.
        (index < self.len()).then(|| unsafe { self.get_unchecked(index) })
    }

    /// The first element, or `None` when empty.
    pub fn first(&self) -> Option<&T> {
        self.get(0)
    }

    /// The last element, or `None` when empty.
    pub fn last(&self) -> Option<&T> {
        self.len().checked_sub(1).and_then(|last| self.get(last))
    }

    /// The elements in order.
    pub fn iter(&self) -> VarQuorSliceIter<'_, T, F> {
        VarQuorSliceIter {
            slice: self,
            front: 0,
            back: self.len(),
        }
    }

    /// Copies every element into its own box.
    pub fn to_vec(&self) -> Vec<Box<T>> {
        self.iter().map(T::to_boxed).collect()
    }

    /// The element at `index`, without bounds checks.
    ///
    /// # Safety
    ///
    /// `index` must be less than `self.len()`.
    unsafe fn get_unchecked(&self, index: usize) -> &T {
        // SAFETY: a non-empty list (`index < len`) starts with its count, and
        // its remaining bytes passed `layout::validate` for that count, when
        // `validate_bytes` accepted them or when `write_encoded` wrote them.
        let item =
            unsafe { layout::item::<F>(self.len(), self.bytes.get_unchecked(F::WIDTH..), index) };
        // SAFETY: every element was validated as `T` with the list, or was
        // written by an encoder that guarantees a valid `T`.
        unsafe { T::from_bytes_unchecked(item) }
    }

    /// Casts `bytes` to a list; usable in constant expressions.
    ///
    /// # Safety
    ///
    /// `bytes` must be a valid list of `T` (`validate_bytes` accepts it).
    const unsafe fn from_bytes_unchecked_const(bytes: &[u8]) -> &Self {
        // SAFETY: `Self` is `repr(transparent)` over `[u8]` (the marker is a
        // 1-aligned ZST), so the cast keeps address and length; the caller
        // guarantees the contents are valid.
        unsafe { &*(bytes as *const [u8] as *const Self) }
    }
}

/// Checks the count and the index of a list; returns the count.
fn validate_structure<F: VarQuorVecFormat, Owner: ?Sized + 'static>(
    bytes: &[u8],
) -> Result<usize, UleError> {
    let Some((count, items)) = bytes.split_at_checked(F::WIDTH) else {
        return match bytes.is_empty() {
            true => Ok(0),
            false => Err(UleError::invalid_length::<Owner>(bytes.len())),
        };
    };
    let count = F::read(count);
    if count == 0 {
        return Err(UleError::parse::<Owner>());
    }
    layout::validate::<F>(count, items).map_err(|e| e.error::<Owner>(bytes.len()))?;
    Ok(count)
}

// SAFETY: `VarQuorSlice` is `repr(transparent)` over `[u8]`: alignment 1, no
// padding, and `from_bytes_unchecked` returns a reference with the address and
// length of `bytes`. `validate_bytes` accepts a buffer only if its count and
// index are consistent (every element range lies in the buffer, so the
// unchecked reads of `get_unchecked` stay in bounds) and every element is a
// valid `T`, which is what the element casts rely on (for `str`, checked as
// UTF-8 data split at char boundaries, which is the same condition). The
// bytes of any list are such a buffer.
unsafe impl<T: VarULE + ?Sized, F: VarQuorVecFormat> VarULE for VarQuorSlice<T, F> {
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        let count = validate_structure::<F, Self>(bytes)?;
        if count == 0 {
            return Ok(());
        }
        let items = &bytes[F::WIDTH..];
        // Folded away after monomorphisation: lists of `str` check their text in one pass.
        if TypeId::of::<T>() == TypeId::of::<str>() {
            return match layout::items_are_utf8::<F>(count, items) {
                true => Ok(()),
                false => Err(UleError::parse::<str>()),
            };
        }
        for i in 0..count {
            // SAFETY: `items` has just passed `layout::validate` for `count`
            // items, and `i < count`.
            T::validate_bytes(unsafe { layout::item::<F>(count, items, i) })?;
        }
        Ok(())
    }

    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: the caller guarantees that `validate_bytes` accepted `bytes`.
        unsafe { Self::from_bytes_unchecked_const(bytes) }
    }
}

/// Bytes that `elements` take as a list, or `None` if they do not fit `F`.
pub(crate) fn encoded_len<T, F, A>(elements: &[A]) -> Option<usize>
where
    T: VarULE + ?Sized,
    F: VarQuorVecFormat,
    A: EncodeAsVarULE<T>,
{
    if elements.is_empty() {
        return Some(0);
    }
    if elements.len() > F::MAX {
        return None;
    }
    layout::encoded_len::<F>(elements.iter().map(A::encode_var_ule_len))?.checked_add(F::WIDTH)
}

/// Writes `elements` as a list into `dst`.
///
/// Panics if they do not fit `F` or `dst` does not have the length
/// `encoded_len` gives.
pub(crate) fn write_encoded<T, F, A>(elements: &[A], dst: &mut [u8])
where
    T: VarULE + ?Sized,
    F: VarQuorVecFormat,
    A: EncodeAsVarULE<T>,
{
    let expected = encoded_len::<T, F, A>(elements).unwrap_or_else(|| layout::too_large::<F>());
    assert_eq!(dst.len(), expected, "{}", WRONG_BUFFER_LENGTH);
    if elements.is_empty() {
        return;
    }
    let (count, items) = dst.split_at_mut(F::WIDTH);
    F::write(elements.len(), count);
    layout::write_items::<F, A>(
        elements,
        items,
        A::encode_var_ule_len,
        A::encode_var_ule_write,
    );
}

impl<T: VarULE + ?Sized, F: VarQuorVecFormat> Default for &VarQuorSlice<T, F> {
    fn default() -> Self {
        VarQuorSlice::new_empty()
    }
}

impl<T: VarULE + ?Sized + fmt::Debug, F: VarQuorVecFormat> fmt::Debug for VarQuorSlice<T, F> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_list().entries(self.iter()).finish()
    }
}

/// Equal when the elements are equal.
impl<T: VarULE + ?Sized + PartialEq, F: VarQuorVecFormat> PartialEq for VarQuorSlice<T, F> {
    fn eq(&self, other: &Self) -> bool {
        self.len() == other.len() && self.iter().eq(other.iter())
    }
}

impl<T: VarULE + ?Sized + Eq, F: VarQuorVecFormat> Eq for VarQuorSlice<T, F> {}

/// Lexicographic order of the elements.
impl<T: VarULE + ?Sized + PartialOrd, F: VarQuorVecFormat> PartialOrd for VarQuorSlice<T, F> {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        self.iter().partial_cmp(other.iter())
    }
}

impl<T: VarULE + ?Sized + Ord, F: VarQuorVecFormat> Ord for VarQuorSlice<T, F> {
    fn cmp(&self, other: &Self) -> Ordering {
        self.iter().cmp(other.iter())
    }
}

/// Hashes the elements, consistent with `Eq`.
impl<T: VarULE + ?Sized + Hash, F: VarQuorVecFormat> Hash for VarQuorSlice<T, F> {
    fn hash<H: Hasher>(&self, state: &mut H) {
        state.write_usize(self.len());
        self.iter().for_each(|element| element.hash(state));
    }
}

impl<'a, T: VarULE + ?Sized, F: VarQuorVecFormat> IntoIterator for &'a VarQuorSlice<T, F> {
    type Item = &'a T;
    type IntoIter = VarQuorSliceIter<'a, T, F>;

    fn into_iter(self) -> Self::IntoIter {
        self.iter()
    }
}

/// The elements of a [`VarQuorSlice`], in order.
pub struct VarQuorSliceIter<'a, T: VarULE + ?Sized, F: VarQuorVecFormat> {
    slice: &'a VarQuorSlice<T, F>,
    front: usize,
    back: usize,
}

impl<'a, T: VarULE + ?Sized, F: VarQuorVecFormat> Iterator for VarQuorSliceIter<'a, T, F> {
    type Item = &'a T;

    fn next(&mut self) -> Option<&'a T> {
        if self.front == self.back {
            return None;
        }
        // SAFETY: `front < back <= len`.
        let element = unsafe { self.slice.get_unchecked(self.front) };
        self.front += 1;
        Some(element)
    }

    fn size_hint(&self) -> (usize, Option<usize>) {
        let remaining = self.back - self.front;
        (remaining, Some(remaining))
    }
}

impl<T: VarULE + ?Sized, F: VarQuorVecFormat> DoubleEndedIterator for VarQuorSliceIter<'_, T, F> {
    fn next_back(&mut self) -> Option<Self::Item> {
        if self.front == self.back {
            return None;
        }
        self.back -= 1;
        // SAFETY: `front <= back < len`.
        Some(unsafe { self.slice.get_unchecked(self.back) })
    }
}

impl<T: VarULE + ?Sized, F: VarQuorVecFormat> ExactSizeIterator for VarQuorSliceIter<'_, T, F> {}

impl<T: VarULE + ?Sized, F: VarQuorVecFormat> FusedIterator for VarQuorSliceIter<'_, T, F> {}

impl<T: VarULE + ?Sized, F: VarQuorVecFormat> Clone for VarQuorSliceIter<'_, T, F> {
    fn clone(&self) -> Self {
        VarQuorSliceIter { ..*self }
    }
}

impl<T: VarULE + ?Sized + fmt::Debug, F: VarQuorVecFormat> fmt::Debug
    for VarQuorSliceIter<'_, T, F>
{
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_list().entries(self.clone()).finish()
    }
}
