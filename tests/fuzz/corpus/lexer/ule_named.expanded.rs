// derive(ULE) on a packed struct with named fields.
use quorvec::ule::ULE;

#[doc = r" A date packed into four bytes."]
#[derive(Copy, Clone)]
#[repr(C, packed)]
pub struct DateULE {
    pub year: <u16 as quorvec::ule::AsULE>::ULE,
    pub month: u8,
    pub day: u8,
}

unsafe impl quorvec::ule::ULE for DateULE {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), quorvec::ule::UleError> {
        const SIZE: usize = ::core::mem::size_of::<DateULE>();
        #[allow(clippy::modulo_one)]
        if bytes.len() % SIZE != 0 {
            return Err(quorvec::ule::UleError::length::<Self>(bytes.len()));
        }
        #[allow(clippy::indexing_slicing)]
        for chunk in bytes.chunks_exact(SIZE) {
            const ZERO: usize = 0;;
            const SIZE_0: usize = ::core::mem::size_of::<<u16 as quorvec::ule::AsULE>::ULE>();
            const OFFSET_0: usize = ZERO + SIZE_0;
            if let Some(bytes) = chunk.get(ZERO..ZERO + SIZE_0) {
                <<u16 as quorvec::ule::AsULE>::ULE as quorvec::ule::ULE>::validate_bytes(bytes)?;
            } else {
                return Err(quorvec::ule::UleError::parse::<Self>());
            };
            const SIZE_1: usize = ::core::mem::size_of::<u8>();
            const OFFSET_1: usize = OFFSET_0 + SIZE_1;
            if let Some(bytes) = chunk.get(OFFSET_0..OFFSET_0 + SIZE_1) {
                <u8 as quorvec::ule::ULE>::validate_bytes(bytes)?;
            } else {
                return Err(quorvec::ule::UleError::parse::<Self>());
            };
            const SIZE_2: usize = ::core::mem::size_of::<u8>();
            const OFFSET_2: usize = OFFSET_1 + SIZE_2;
            if let Some(bytes) = chunk.get(OFFSET_1..OFFSET_1 + SIZE_2) {
                <u8 as quorvec::ule::ULE>::validate_bytes(bytes)?;
            } else {
                return Err(quorvec::ule::UleError::parse::<Self>());
            };
            debug_assert_eq!(OFFSET_2, SIZE);
        }
        Ok(())
    }
}
