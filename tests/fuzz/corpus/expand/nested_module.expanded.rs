// Macros inside module bodies expand in place; everything else passes through.
#![allow(dead_code)]

pub mod outer {
    use super::*;

    pub const N: usize = { 1 + 1 };

    pub mod inner {
        #[derive(Clone, Copy)]
        #[repr(C, packed)]
        pub struct Deep {
            x: u8,
        }

        unsafe impl quorvec::ule::ULE for Deep {
            #[inline]
            fn validate_bytes(bytes: &[u8]) -> Result<(), quorvec::ule::UleError> {
                const SIZE: usize = ::core::mem::size_of::<Deep>();
                #[allow(clippy::modulo_one)]
                if bytes.len() % SIZE != 0 {
                    return Err(quorvec::ule::UleError::length::<Self>(bytes.len()));
                }
                #[allow(clippy::indexing_slicing)]
                for chunk in bytes.chunks_exact(SIZE) {
                    const ZERO: usize = 0;;
                    const SIZE_0: usize = ::core::mem::size_of::<u8>();
                    const OFFSET_0: usize = ZERO + SIZE_0;
                    if let Some(bytes) = chunk.get(ZERO..ZERO + SIZE_0) {
                        <u8 as quorvec::ule::ULE>::validate_bytes(bytes)?;
                    } else {
                        return Err(quorvec::ule::UleError::parse::<Self>());
                    };
                    debug_assert_eq!(OFFSET_0, SIZE);
                }
                Ok(())
            }
        }

        impl Deep {
            pub fn x(&self) -> u8 {
                self.x
            }
        }
    }

    macro_rules! twice {
        ($e:expr) => {
            $e + $e
        };
    }
}
