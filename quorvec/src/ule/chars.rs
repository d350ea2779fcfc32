//! The 3-byte unaligned form of `char`.

use core::fmt;

use super::{check_len, AsULE, CharULE, UleError, ULE};

impl CharULE {
    /// The unaligned form of `c`.
    #[inline]
    pub const fn from_char(c: char) -> Self {
        let [b0, b1, b2, _] = (c as u32).to_le_bytes();
        CharULE([b0, b1, b2])
    }

    /// The `char` this value holds.
    #[inline]
    pub const fn to_char(self) -> char {
        let [b0, b1, b2] = self.0;
        let scalar = u32::from_le_bytes([b0, b1, b2, 0]);
        // SAFETY: a `CharULE` only comes from `from_char` or from bytes that
        // passed `validate_bytes` (the unchecked casts require that), so it
        // holds a Unicode scalar value.
        unsafe { char::from_u32_unchecked(scalar) }
    }
}

impl fmt::Debug for CharULE {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_tuple("CharULE").field(&self.to_char()).finish()
    }
}

// SAFETY: a transparent wrapper of `[u8; 3]`: alignment 1 and no padding.
// `validate_bytes` accepts whole 3-byte chunks that each encode a scalar value,
// which are exactly the valid sequences of `CharULE`.
unsafe impl ULE for CharULE {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        check_len::<Self>(bytes.len())?;
        let is_scalar =
            |b: &[u8]| char::from_u32(u32::from_le_bytes([b[0], b[1], b[2], 0])).is_some();
        if bytes.chunks_exact(3).all(is_scalar) {
            Ok(())
        } else {
            Err(UleError::parse::<Self>())
        }
    }
}

impl AsULE for char {
    type ULE = CharULE;

    #[inline]
    fn to_unaligned(self) -> CharULE {
        CharULE::from_char(self)
    }

    #[inline]
    fn from_unaligned(unaligned: CharULE) -> char {
        unaligned.to_char()
    }
}

impl AsULE for CharULE {
    type ULE = Self;

    #[inline]
    fn to_unaligned(self) -> Self {
        self
    }

    #[inline]
    fn from_unaligned(unaligned: Self) -> Self {
        unaligned
    }
}
