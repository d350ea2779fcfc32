// Items in function bodies, in methods of impl blocks and in blocks expand where they stand,
// indented like their line; uses that cannot be expanded are noted.
use quorvec::ule::ULE;

pub struct Reader;

impl Reader {
    /// Reads one record.
    pub fn read(&self, bytes: &[u8]) -> bool {
        #[derive(Copy, Clone)]
        #[repr(C, packed)]
        struct Record {
            tag: u8,
            len: [u8; 2],
        }

        unsafe impl quorvec::ule::ULE for Record {
            #[inline]
            fn validate_bytes(bytes: &[u8]) -> Result<(), quorvec::ule::UleError> {
                const SIZE: usize = ::core::mem::size_of::<Record>();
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
                    const SIZE_1: usize = ::core::mem::size_of::<[u8; 2]>();
                    const OFFSET_1: usize = OFFSET_0 + SIZE_1;
                    if let Some(bytes) = chunk.get(OFFSET_0..OFFSET_0 + SIZE_1) {
                        <[u8; 2] as quorvec::ule::ULE>::validate_bytes(bytes)?;
                    } else {
                        return Err(quorvec::ule::UleError::parse::<Self>());
                    };
                    debug_assert_eq!(OFFSET_1, SIZE);
                }
                Ok(())
            }
        }

        Record::validate_bytes(bytes).is_ok()
    }
}

const _: () = {
    #[repr(transparent)]
    struct Checked(u8);

    unsafe impl quorvec::ule::ULE for Checked {
        #[inline]
        fn validate_bytes(bytes: &[u8]) -> Result<(), quorvec::ule::UleError> {
            const SIZE: usize = ::core::mem::size_of::<Checked>();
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
};

macro_rules! record {
    ($name:ident) => {
        #[derive(ULE)]
        #[repr(transparent)]
        struct $name(u8);
    };
}

#[cfg_attr(feature = "ule", derive(ULE))]
#[repr(transparent)]
pub struct Optional(u8);
