//! The error returned when bytes are not a valid unaligned value.

use core::any::type_name;
use core::fmt;
use core::marker::PhantomData;
use core::mem::size_of;

/// Why a byte slice could not be read as a value of some type.
///
/// ```
/// use quorvec::ule::{CharULE, UleError, ULE};
///
/// // A `CharULE` is 3 bytes long, so 4 bytes cannot be a slice of them.
/// let err = CharULE::validate_bytes(&[0; 4]).unwrap_err();
/// assert!(matches!(err, UleError::InvalidLength { len: 4, .. }));
/// assert_eq!(err.type_name(), "quorvec::ule::CharULE");
/// assert_eq!(err.to_string(), "invalid length 4 for slice of type quorvec::ule::CharULE");
/// ```
#[derive(Debug, Clone, PartialEq, Eq)]
pub enum UleError {
    /// The slice length is not a valid length for the type.
    InvalidLength {
        /// Name of the type being read, from [`core::any::type_name`].
        ty: &'static str,
        /// The rejected length, in bytes.
        len: usize,
    },
    /// The bytes do not form a valid value of the type.
    ParseError {
        /// Name of the type being read, from [`core::any::type_name`].
        ty: &'static str,
    },
}

/// Why a zero-sized type is refused where a slice length is checked against its size.
const ZERO_SIZED: &str = "a ULE type must not be zero-sized: a slice of zero-sized values has no \
     length to check, so a derive(ULE) struct needs at least one field of non-zero size";

/// Compiles only for a `T` of non-zero size.
struct NonZeroSized<T>(PhantomData<T>);

impl<T> NonZeroSized<T> {
    /// Fails to evaluate, with [`ZERO_SIZED`], for a zero-sized `T`.
    const CHECK: () = assert!(size_of::<T>() != 0, "{}", ZERO_SIZED);
}

impl UleError {
    /// A slice of `len` bytes is not a whole number of `T` values.
    ///
    /// `T` is a fixed-size type of non-zero size, and a zero-sized `T` is a
    /// compile-time error wherever this is instantiated. That is what refuses
    /// `#[derive(ULE)]` on a struct whose fields are all zero-sized: its
    /// validator calls this next to the `len % size_of::<Self>()` it would
    /// otherwise divide by zero. The error appears in `cargo build` of code
    /// that calls the validator (a library that never does builds), not in
    /// `cargo check`, which does not instantiate generic code. For
    /// variable-size and zero-sized types use
    /// [`invalid_length`](Self::invalid_length).
    pub fn length<T: 'static>(len: usize) -> UleError {
        // Evaluated when this is instantiated for `T`, even on a path never taken.
        let () = NonZeroSized::<T>::CHECK;
        UleError::invalid_length::<T>(len)
    }

    /// A slice of `len` bytes is not a valid length for `T`, which may be
    /// unsized or zero-sized.
    pub fn invalid_length<T: ?Sized + 'static>(len: usize) -> UleError {
        UleError::InvalidLength {
            ty: type_name::<T>(),
            len,
        }
    }

    /// The bytes are not a valid `T`.
    pub fn parse<T: ?Sized + 'static>() -> UleError {
        UleError::ParseError {
            ty: type_name::<T>(),
        }
    }

    /// Name of the type that could not be read.
    pub fn type_name(&self) -> &'static str {
        match *self {
            UleError::InvalidLength { ty, .. } | UleError::ParseError { ty } => ty,
        }
    }
}

impl fmt::Display for UleError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            UleError::InvalidLength { ty, len } => {
                write!(f, "invalid length {len} for slice of type {ty}")
            }
            UleError::ParseError { ty } => write!(f, "could not parse bytes as type {ty}"),
        }
    }
}

impl std::error::Error for UleError {}
