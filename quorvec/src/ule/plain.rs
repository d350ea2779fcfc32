//! Unaligned forms of bytes, booleans, integers, floats and arrays.

use super::{check_len, AsULE, UleError, UnalignedLE, ULE};

// SAFETY: a transparent wrapper of `[u8; N]`: alignment 1, no padding, and every
// byte sequence of whole `N`-byte chunks is valid, which is what
// `validate_bytes` accepts.
unsafe impl<const N: usize> ULE for UnalignedLE<N> {
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        check_len::<Self>(bytes.len())
    }
}

impl<const N: usize> AsULE for UnalignedLE<N> {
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

// SAFETY: size 1, alignment 1, and every byte is a valid `u8`.
unsafe impl ULE for u8 {
    #[inline]
    fn validate_bytes(_bytes: &[u8]) -> Result<(), UleError> {
        Ok(())
    }
}

// SAFETY: size 1, alignment 1, and every byte is a valid `i8`.
unsafe impl ULE for i8 {
    #[inline]
    fn validate_bytes(_bytes: &[u8]) -> Result<(), UleError> {
        Ok(())
    }
}

// SAFETY: size 1 and alignment 1; 0 and 1 are the only valid `bool` bytes, and
// `validate_bytes` rejects every other byte.
unsafe impl ULE for bool {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        if bytes.iter().all(|&b| b <= 1) {
            Ok(())
        } else {
            Err(UleError::parse::<bool>())
        }
    }
}

// SAFETY: an array has the alignment of `T` (1) and no padding between
// elements. A sequence of `[T; N]` is a sequence of `T` whose length is a
// multiple of `N` elements: the length check and `T::validate_bytes` accept
// exactly those.
unsafe impl<T: ULE, const N: usize> ULE for [T; N] {
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        check_len::<Self>(bytes.len())?;
        T::validate_bytes(bytes)
    }
}

/// Types that are their own unaligned form.
macro_rules! self_ule {
    ($($ty:ty),*) => {$(
        impl AsULE for $ty {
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
    )*};
}

self_ule!(u8, i8, bool);

/// Numbers stored as their little-endian bytes.
macro_rules! le_ule {
    ($($ty:ty),*) => {$(
        impl AsULE for $ty {
            type ULE = UnalignedLE<{ core::mem::size_of::<$ty>() }>;

            #[inline]
            fn to_unaligned(self) -> Self::ULE {
                UnalignedLE(self.to_le_bytes())
            }

            #[inline]
            fn from_unaligned(unaligned: Self::ULE) -> Self {
                <$ty>::from_le_bytes(unaligned.0)
            }
        }
    )*};
}

// `to_le_bytes` / `from_le_bytes` on floats copy the bit pattern, NaN payloads included.
le_ule!(u16, u32, u64, u128, i16, i32, i64, i128, f32, f64);

impl<T: AsULE, const N: usize> AsULE for [T; N] {
    type ULE = [T::ULE; N];

    fn to_unaligned(self) -> Self::ULE {
        self.map(T::to_unaligned)
    }

    fn from_unaligned(unaligned: Self::ULE) -> Self {
        unaligned.map(T::from_unaligned)
    }
}
