//! The error returned when bytes are not a valid unaligned value.

use core::any::type_name;
use core::fmt;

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

impl UleError {
    /// A slice of `len` bytes is not a valid length for `T`.
    pub fn length<T: ?Sized + 'static>(len: usize) -> UleError {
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
