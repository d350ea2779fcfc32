//! Items that generated code reaches through `quorvec::__quorvec_internal_reexport`.

use std::borrow::Cow;

use crate::ule::{AsULE, VarULE};
use crate::vecs::VarQuorVecFormat;
use crate::{QuorSlice, QuorVec, VarQuorCow, VarQuorSlice, VarQuorVec};

pub use std::{borrow, boxed};

#[cfg(feature = "serde")]
pub use serde;

/// Builds `Self` by borrowing from a `C` for `'a`, without copying.
///
/// `#[make_varule]` implements it to turn a reference to a companion back
/// into the struct it was made from; the impls here cover the borrowing field
/// types of such structs, from the variable-size type each is stored as.
///
/// ```
/// use std::borrow::Cow;
///
/// use quorvec::__quorvec_internal_reexport::QuorFrom;
/// use quorvec::{QuorSlice, QuorVec};
///
/// let stored = QuorSlice::<u16>::parse_bytes(&[1, 0, 2, 0])?;
/// let numbers = QuorVec::<u16>::quor_from(stored);
/// assert!(!numbers.is_owned());
/// assert_eq!(numbers.to_vec(), [1, 2]);
///
/// let name: Cow<str> = QuorFrom::quor_from("borrowed");
/// assert!(matches!(name, Cow::Borrowed("borrowed")));
/// # Ok::<(), quorvec::ule::UleError>(())
/// ```
#[diagnostic::on_unimplemented(
    label = "`{Self}` cannot be borrowed back from `{C}`",
    note = "`#[make_varule(C)]` implements `QuorFrom<'a, C>` for a struct with a lifetime parameter whose variable-size fields all borrow (`&'a str`, `Cow<'a, str>`, `QuorVec<'a, T>`, `VarQuorVec<'a, T>`, ...)",
    note = "the companion's `Ord`, `Debug` and human-readable `Serialize` borrow the struct back: with an owned field (`String`, `Vec`, `Box`) add `#[quorvec::skip_derive(Ord)]` and leave `Debug` and `Serialize` out of `#[quorvec::derive(..)]`, or implement `QuorFrom` yourself"
)]
pub trait QuorFrom<'a, C: ?Sized> {
    /// Borrows `other` as `Self`.
    fn quor_from(other: &'a C) -> Self;
}

impl<'a, T: ?Sized> QuorFrom<'a, T> for &'a T {
    fn quor_from(other: &'a T) -> Self {
        other
    }
}

impl<'a> QuorFrom<'a, str> for Cow<'a, str> {
    fn quor_from(other: &'a str) -> Self {
        Cow::Borrowed(other)
    }
}

impl<'a, T: Clone> QuorFrom<'a, [T]> for Cow<'a, [T]> {
    fn quor_from(other: &'a [T]) -> Self {
        Cow::Borrowed(other)
    }
}

impl<'a, T: AsULE> QuorFrom<'a, QuorSlice<T>> for QuorVec<'a, T> {
    fn quor_from(other: &'a QuorSlice<T>) -> Self {
        QuorVec::new_borrowed(other)
    }
}

impl<'a, T: VarULE + ?Sized, F: VarQuorVecFormat> QuorFrom<'a, VarQuorSlice<T, F>>
    for VarQuorVec<'a, T, F>
{
    fn quor_from(other: &'a VarQuorSlice<T, F>) -> Self {
        VarQuorVec::new_borrowed(other)
    }
}

impl<'a, T: VarULE + ?Sized> QuorFrom<'a, T> for VarQuorCow<'a, T> {
    fn quor_from(other: &'a T) -> Self {
        VarQuorCow::new_borrowed(other)
    }
}
