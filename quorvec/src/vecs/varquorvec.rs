//! `VarQuorVec`: a list of variable-size values, borrowed from bytes or owned.

use core::cmp::Ordering;
use core::fmt;
use core::hash::{Hash, Hasher};
use core::ops::Deref;

use super::varquorslice;
use super::{layout, Index16, VarQuorSlice, VarQuorVecFormat};
use crate::ule::{encode_varule_to_box, EncodeAsVarULE, UleError, VarULE};

/// A list of variable-size values (`str`, `[u8]`, other [`VarULE`] types),
/// stored in one buffer with an offset index, either borrowed from bytes or
/// owned.
///
/// [`VarQuorVec::parse_bytes`] validates a buffer once and reads it in place;
/// building from values (`From<&[A]>` for anything that encodes as `T`, such
/// as `&str` or `String` for `str`) owns a new buffer. Either way the vector
/// dereferences to a [`VarQuorSlice<T, F>`], which has the read methods and
/// documents the byte layout. `F` is the index width ([`Index16`] by default).
///
/// ```
/// use quorvec::VarQuorVec;
///
/// let owned: Vec<String> = vec!["north".into(), "south".into()];
/// let directions = VarQuorVec::<str>::from(&owned);
/// let bytes = directions.as_bytes().to_vec(); // what goes into a file
///
/// let read = VarQuorVec::<str>::parse_bytes(&bytes)?;
/// assert!(!read.is_owned());
/// assert_eq!(read.get(1), Some("south"));
/// assert_eq!(read, directions);
///
/// let lists = VarQuorVec::<[u8]>::from(&[&b"\x01\x02"[..], b""][..]);
/// assert_eq!(lists.iter().map(<[u8]>::len).collect::<Vec<_>>(), [2, 0]);
/// # Ok::<(), quorvec::ule::UleError>(())
/// ```
pub struct VarQuorVec<'a, T: VarULE + ?Sized, F: VarQuorVecFormat = Index16> {
    repr: Repr<'a, T, F>,
}

/// Where the list of a `VarQuorVec` lives.
enum Repr<'a, T: VarULE + ?Sized, F: VarQuorVecFormat> {
    Borrowed(&'a VarQuorSlice<T, F>),
    Owned(Box<VarQuorSlice<T, F>>),
}

impl<'a, T: VarULE + ?Sized, F: VarQuorVecFormat> VarQuorVec<'a, T, F> {
    /// The empty list; it allocates nothing.
    pub const fn new() -> Self {
        Self::new_borrowed(VarQuorSlice::new_empty())
    }

    /// A list that borrows `slice`.
    pub const fn new_borrowed(slice: &'a VarQuorSlice<T, F>) -> Self {
        VarQuorVec {
            repr: Repr::Borrowed(slice),
        }
    }

    /// A list that owns `slice`.
    pub fn new_owned(slice: Box<VarQuorSlice<T, F>>) -> Self {
        VarQuorVec {
            repr: Repr::Owned(slice),
        }
    }

    /// Validates `bytes` as a list of `T` and borrows them, without copying.
    pub fn parse_bytes(bytes: &'a [u8]) -> Result<Self, UleError> {
        VarQuorSlice::parse_bytes(bytes).map(Self::new_borrowed)
    }

    /// An owned list of `elements`, or `None` if they do not fit the format `F`.
    ///
    /// Each element's own encoding is sized by its encoder, which panics where that
    /// encoding has a format of its own and does not fit it (a list of lists, a
    /// `#[make_varule]` struct with several unsized fields): `None` only speaks for `F`.
    pub fn try_from_elements<A: EncodeAsVarULE<T>>(elements: &[A]) -> Option<Self> {
        varquorslice::encoded_len::<T, F, A>(elements)?;
        Some(Self::new_owned(encode_varule_to_box(elements)))
    }

    /// Whether the list is owned rather than borrowed.
    pub fn is_owned(&self) -> bool {
        matches!(self.repr, Repr::Owned(_))
    }

    /// The list as a slice.
    pub fn as_slice(&self) -> &VarQuorSlice<T, F> {
        match &self.repr {
            Repr::Borrowed(slice) => slice,
            Repr::Owned(boxed) => boxed,
        }
    }

    /// The same list, owned, with no borrow left.
    pub fn into_owned(self) -> VarQuorVec<'static, T, F> {
        VarQuorVec::new_owned(match self.repr {
            Repr::Borrowed(slice) => slice.to_boxed(),
            Repr::Owned(boxed) => boxed,
        })
    }
}

impl<T: VarULE + ?Sized, F: VarQuorVecFormat> Deref for VarQuorVec<'_, T, F> {
    type Target = VarQuorSlice<T, F>;

    fn deref(&self) -> &VarQuorSlice<T, F> {
        self.as_slice()
    }
}

impl<T: VarULE + ?Sized, F: VarQuorVecFormat> Clone for VarQuorVec<'_, T, F> {
    fn clone(&self) -> Self {
        VarQuorVec {
            repr: match &self.repr {
                Repr::Borrowed(slice) => Repr::Borrowed(slice),
                Repr::Owned(boxed) => Repr::Owned(boxed.to_boxed()),
            },
        }
    }
}

impl<T: VarULE + ?Sized, F: VarQuorVecFormat> Default for VarQuorVec<'_, T, F> {
    fn default() -> Self {
        Self::new()
    }
}

/// Encodes `elements` into a new, owned list.
///
/// Panics if they do not fit the format `F`; see
/// [`VarQuorVec::try_from_elements`].
impl<T: VarULE + ?Sized, F: VarQuorVecFormat, A: EncodeAsVarULE<T>> From<&[A]>
    for VarQuorVec<'_, T, F>
{
    fn from(elements: &[A]) -> Self {
        Self::try_from_elements(elements).unwrap_or_else(|| layout::too_large::<F>())
    }
}

/// Encodes `elements` into a new, owned list, as `From<&[A]>` does.
impl<T: VarULE + ?Sized, F: VarQuorVecFormat, A: EncodeAsVarULE<T>> From<&Vec<A>>
    for VarQuorVec<'_, T, F>
{
    fn from(elements: &Vec<A>) -> Self {
        Self::from(elements.as_slice())
    }
}

impl<'a, T: VarULE + ?Sized, F: VarQuorVecFormat> From<&'a VarQuorSlice<T, F>>
    for VarQuorVec<'a, T, F>
{
    fn from(slice: &'a VarQuorSlice<T, F>) -> Self {
        Self::new_borrowed(slice)
    }
}

impl<T: VarULE + ?Sized, F: VarQuorVecFormat> From<Box<VarQuorSlice<T, F>>>
    for VarQuorVec<'_, T, F>
{
    fn from(slice: Box<VarQuorSlice<T, F>>) -> Self {
        Self::new_owned(slice)
    }
}

impl<T: VarULE + ?Sized + fmt::Debug, F: VarQuorVecFormat> fmt::Debug for VarQuorVec<'_, T, F> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.as_slice().fmt(f)
    }
}

/// Equal when the elements are, whether borrowed or owned.
impl<'b, T: VarULE + ?Sized + PartialEq, F: VarQuorVecFormat> PartialEq<VarQuorVec<'b, T, F>>
    for VarQuorVec<'_, T, F>
{
    fn eq(&self, other: &VarQuorVec<'b, T, F>) -> bool {
        self.as_slice() == other.as_slice()
    }
}

impl<T: VarULE + ?Sized + Eq, F: VarQuorVecFormat> Eq for VarQuorVec<'_, T, F> {}

/// Lexicographic order of the elements.
impl<T: VarULE + ?Sized + PartialOrd, F: VarQuorVecFormat> PartialOrd for VarQuorVec<'_, T, F> {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        self.as_slice().partial_cmp(other.as_slice())
    }
}

impl<T: VarULE + ?Sized + Ord, F: VarQuorVecFormat> Ord for VarQuorVec<'_, T, F> {
    fn cmp(&self, other: &Self) -> Ordering {
        self.as_slice().cmp(other.as_slice())
    }
}

impl<T: VarULE + ?Sized + Hash, F: VarQuorVecFormat> Hash for VarQuorVec<'_, T, F> {
    fn hash<H: Hasher>(&self, state: &mut H) {
        self.as_slice().hash(state);
    }
}
