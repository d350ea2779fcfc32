//! `QuorVec`: fixed-size values in their unaligned form, borrowed from bytes or owned.

use core::cmp::Ordering;
use core::fmt;
use core::hash::{Hash, Hasher};
use core::ops::Deref;

use super::QuorSlice;
use crate::ule::{AsULE, UleError};

/// A vector of `T` values stored as their unaligned form `T::ULE`, either
/// borrowed from a byte buffer or owned.
///
/// Parsing borrows: [`QuorVec::parse_bytes`] validates the bytes once and then
/// reads them in place. Building from values ([`QuorVec::alloc_from_slice`],
/// `From<&[T]>`, `collect`) or mutating ([`QuorVec::to_mut`]) owns a
/// `Vec<T::ULE>`. Either way the vector dereferences to a [`QuorSlice<T>`],
/// which has the read methods (`get`, `len`, `iter`, `as_bytes`, ...).
///
/// ```
/// use quorvec::QuorVec;
///
/// let primes: QuorVec<u32> = QuorVec::from(&[2, 3, 5, 7][..]);
/// let bytes = primes.as_bytes().to_vec(); // what goes into a file
/// assert_eq!(bytes.len(), 16);
///
/// let read = QuorVec::<u32>::parse_bytes(&bytes)?;
/// assert!(!read.is_owned()); // borrows `bytes`
/// assert_eq!(read.get(3), Some(7));
/// assert_eq!(read.iter().collect::<Vec<_>>(), [2, 3, 5, 7]);
/// assert_eq!(read, primes);
///
/// let mut grown = read.clone();
/// grown.push(11);
/// assert_eq!(grown.to_vec(), [2, 3, 5, 7, 11]);
/// # Ok::<(), quorvec::ule::UleError>(())
/// ```
pub struct QuorVec<'a, T: AsULE> {
    repr: Repr<'a, T>,
}

/// Where the elements of a `QuorVec` live.
enum Repr<'a, T: AsULE> {
    Borrowed(&'a QuorSlice<T>),
    Owned(Vec<T::ULE>),
}

impl<'a, T: AsULE> QuorVec<'a, T> {
    /// The empty vector; it allocates nothing.
    pub const fn new() -> Self {
        Self::new_borrowed(QuorSlice::new_empty())
    }

    /// A vector that borrows `slice`.
    pub const fn new_borrowed(slice: &'a QuorSlice<T>) -> Self {
        QuorVec {
            repr: Repr::Borrowed(slice),
        }
    }

    /// A vector that owns `elements`.
    pub const fn new_owned(elements: Vec<T::ULE>) -> Self {
        QuorVec {
            repr: Repr::Owned(elements),
        }
    }

    /// Validates `bytes` as a sequence of `T::ULE` and borrows them, without copying.
    pub fn parse_bytes(bytes: &'a [u8]) -> Result<Self, UleError> {
        QuorSlice::parse_bytes(bytes).map(Self::new_borrowed)
    }

    /// An owned vector of the unaligned forms of `elements`.
    pub fn alloc_from_slice(elements: &[T]) -> Self {
        Self::new_owned(elements.iter().map(|&value| value.to_unaligned()).collect())
    }

    /// Whether the elements are owned rather than borrowed.
    pub fn is_owned(&self) -> bool {
        matches!(self.repr, Repr::Owned(_))
    }

    /// The elements as a slice.
    pub fn as_slice(&self) -> &QuorSlice<T> {
        match &self.repr {
            Repr::Borrowed(slice) => slice,
            Repr::Owned(vec) => QuorSlice::from_ule_slice(vec),
        }
    }

    /// The same elements, owned, with no borrow left.
    pub fn into_owned(self) -> QuorVec<'static, T> {
        QuorVec::new_owned(match self.repr {
            Repr::Borrowed(slice) => slice.as_ule_slice().to_vec(),
            Repr::Owned(vec) => vec,
        })
    }

    /// The owned elements for mutation, copying borrowed ones first.
    pub fn to_mut(&mut self) -> &mut Vec<T::ULE> {
        if let Repr::Borrowed(slice) = self.repr {
            self.repr = Repr::Owned(slice.as_ule_slice().to_vec());
        }
        match &mut self.repr {
            Repr::Owned(vec) => vec,
            Repr::Borrowed(_) => unreachable!("borrowed elements were just copied"),
        }
    }

    /// Appends `value`, copying borrowed elements first.
    pub fn push(&mut self, value: T) {
        self.to_mut().push(value.to_unaligned());
    }
}

impl<T: AsULE> Deref for QuorVec<'_, T> {
    type Target = QuorSlice<T>;

    fn deref(&self) -> &QuorSlice<T> {
        self.as_slice()
    }
}

impl<T: AsULE> Clone for QuorVec<'_, T> {
    fn clone(&self) -> Self {
        QuorVec {
            repr: match &self.repr {
                Repr::Borrowed(slice) => Repr::Borrowed(slice),
                Repr::Owned(vec) => Repr::Owned(vec.clone()),
            },
        }
    }
}

impl<T: AsULE> Default for QuorVec<'_, T> {
    fn default() -> Self {
        Self::new()
    }
}

impl<T: AsULE> From<&[T]> for QuorVec<'_, T> {
    fn from(elements: &[T]) -> Self {
        Self::alloc_from_slice(elements)
    }
}

impl<T: AsULE> From<Vec<T::ULE>> for QuorVec<'_, T> {
    fn from(elements: Vec<T::ULE>) -> Self {
        Self::new_owned(elements)
    }
}

impl<'a, T: AsULE> From<&'a QuorSlice<T>> for QuorVec<'a, T> {
    fn from(slice: &'a QuorSlice<T>) -> Self {
        Self::new_borrowed(slice)
    }
}

impl<T: AsULE> FromIterator<T> for QuorVec<'_, T> {
    fn from_iter<I: IntoIterator<Item = T>>(iter: I) -> Self {
        Self::new_owned(iter.into_iter().map(T::to_unaligned).collect())
    }
}

impl<T: AsULE + fmt::Debug> fmt::Debug for QuorVec<'_, T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.as_slice().fmt(f)
    }
}

/// Equal when the elements are, whether borrowed or owned.
impl<'b, T: AsULE + PartialEq> PartialEq<QuorVec<'b, T>> for QuorVec<'_, T> {
    fn eq(&self, other: &QuorVec<'b, T>) -> bool {
        self.as_slice() == other.as_slice()
    }
}

impl<T: AsULE + Eq> Eq for QuorVec<'_, T> {}

/// Lexicographic order of the elements.
impl<T: AsULE + PartialOrd> PartialOrd for QuorVec<'_, T> {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        self.as_slice().partial_cmp(other.as_slice())
    }
}

impl<T: AsULE + Ord> Ord for QuorVec<'_, T> {
    fn cmp(&self, other: &Self) -> Ordering {
        self.as_slice().cmp(other.as_slice())
    }
}

impl<T: AsULE + Hash> Hash for QuorVec<'_, T> {
    fn hash<H: Hasher>(&self, state: &mut H) {
        self.as_slice().hash(state);
    }
}
