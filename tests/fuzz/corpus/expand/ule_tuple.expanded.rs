// derive(ULE) on a packed tuple struct.
#[repr(C, packed)]
struct PairULE(u8, [u8; 3]);

unsafe impl quorvec::ule::ULE for PairULE {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), quorvec::ule::UleError> {
        const SIZE: usize = ::core::mem::size_of::<PairULE>();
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
            const SIZE_1: usize = ::core::mem::size_of::<[u8; 3]>();
            const OFFSET_1: usize = OFFSET_0 + SIZE_1;
            if let Some(bytes) = chunk.get(OFFSET_0..OFFSET_0 + SIZE_1) {
                <[u8; 3] as quorvec::ule::ULE>::validate_bytes(bytes)?;
            } else {
                return Err(quorvec::ule::UleError::parse::<Self>());
            };
            debug_assert_eq!(OFFSET_1, SIZE);
        }
        Ok(())
    }
}
