//! `VarQuorCow`: one variable-size value, borrowed or owned.

use core::cmp::Ordering;
use core::fmt;
use core::hash::{Hash, Hasher};
use core::ops::Deref;

use crate::ule::{UleError, VarULE};

/// One variable-size value (`str`, `[u8]`, a `VarULE` type): borrowed from a
/// buffer for `'a`, or owned in a box. It dereferences to `T`.
///
/// Where `Cow<str>` needs `str: ToOwned`, this works for every `VarULE`
/// type, including those `#[make_varule]` generates.
///
/// ```
/// use quorvec::VarQuorCow;
///
/// let bytes = b"borrowed";
/// let borrowed = VarQuorCow::<str>::parse_bytes(bytes)?;
/// assert!(!borrowed.is_owned());
/// assert_eq!(&*borrowed, "borrowed");
///
/// let owned: VarQuorCow<'static, str> = borrowed.clone().into_owned();
/// assert!(owned.is_owned());
/// assert_eq!(owned, borrowed); // compares the values
/// assert!(VarQuorCow::<str>::parse_bytes(b"\xFF").is_err());
/// # Ok::<(), quorvec::ule::UleError>(())
/// ```
pub struct VarQuorCow<'a, T: VarULE + ?Sized> {
    repr: Repr<'a, T>,
}

/// Where the value of a `VarQuorCow` lives.
enum Repr<'a, T: ?Sized> {
    Borrowed(&'a T),
    Owned(Box<T>),
}

impl<'a, T: VarULE + ?Sized> VarQuorCow<'a, T> {
    /// Borrows `value`.
    pub const fn new_borrowed(value: &'a T) -> Self {
        VarQuorCow {
            repr: Repr::Borrowed(value),
        }
    }

    /// Owns `value`.
    pub fn new_owned(value: Box<T>) -> Self {
        VarQuorCow {
            repr: Repr::Owned(value),
        }
    }

    /// Validates `bytes` as a `T` and borrows them, without copying.
    pub fn parse_bytes(bytes: &'a [u8]) -> Result<Self, UleError> {
        T::parse_bytes(bytes).map(Self::new_borrowed)
    }

    /// Whether the value is owned rather than borrowed.
    pub fn is_owned(&self) -> bool {
        matches!(self.repr, Repr::Owned(_))
    }

    /// The same value, owned, with no borrow left.
    pub fn into_owned(self) -> VarQuorCow<'static, T> {
        VarQuorCow::new_owned(self.into_box())
    }

    /// The value in a box, copied if it was borrowed.
    pub fn into_box(self) -> Box<T> {
        match self.repr {
            Repr::Borrowed(value) => value.to_boxed(),
            Repr::Owned(boxed) => boxed,
        }
    }
}

impl<T: VarULE + ?Sized> Deref for VarQuorCow<'_, T> {
    type Target = T;

    fn deref(&self) -> &T {
        match &self.repr {
            Repr::Borrowed(value) => value,
            Repr::Owned(boxed) => boxed,
        }
    }
}

impl<T: VarULE + ?Sized> AsRef<T> for VarQuorCow<'_, T> {
    fn as_ref(&self) -> &T {
        self
    }
}

impl<T: VarULE + ?Sized> Clone for VarQuorCow<'_, T> {
    fn clone(&self) -> Self {
        VarQuorCow {
            repr: match &self.repr {
                Repr::Borrowed(value) => Repr::Borrowed(value),
                Repr::Owned(boxed) => Repr::Owned(boxed.to_boxed()),
            },
        }
    }
}

impl<'a, T: VarULE + ?Sized> From<&'a T> for VarQuorCow<'a, T> {
    fn from(value: &'a T) -> Self {
        Self::new_borrowed(value)
    }
}

impl<T: VarULE + ?Sized> From<Box<T>> for VarQuorCow<'_, T> {
    fn from(value: Box<T>) -> Self {
        Self::new_owned(value)
    }
}

impl<T: VarULE + ?Sized + fmt::Debug> fmt::Debug for VarQuorCow<'_, T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        (**self).fmt(f)
    }
}

impl<T: VarULE + ?Sized + fmt::Display> fmt::Display for VarQuorCow<'_, T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        (**self).fmt(f)
    }
}

/// Equal when the values are, whether borrowed or owned.
impl<'b, T: VarULE + ?Sized + PartialEq> PartialEq<VarQuorCow<'b, T>> for VarQuorCow<'_, T> {
    fn eq(&self, other: &VarQuorCow<'b, T>) -> bool {
        **self == **other
    }
}

impl<T: VarULE + ?Sized + Eq> Eq for VarQuorCow<'_, T> {}

impl<T: VarULE + ?Sized + PartialOrd> PartialOrd for VarQuorCow<'_, T> {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        (**self).partial_cmp(&**other)
    }
}

impl<T: VarULE + ?Sized + Ord> Ord for VarQuorCow<'_, T> {
    fn cmp(&self, other: &Self) -> Ordering {
        (**self).cmp(&**other)
    }
}

impl<T: VarULE + ?Sized + Hash> Hash for VarQuorCow<'_, T> {
    fn hash<H: Hasher>(&self, state: &mut H) {
        (**self).hash(state)
    }
}
