// Path-qualified derive names, with and without a leading `::`.
#[repr(C, packed)]
struct First {
    a: u8,
}

unsafe impl quorvec::ule::ULE for First {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), quorvec::ule::UleError> {
        const SIZE: usize = ::core::mem::size_of::<First>();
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

#[derive(Debug)]
#[repr(C, packed)]
struct Second {
    b: [u8; 2],
}

unsafe impl quorvec::ule::ULE for Second {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), quorvec::ule::UleError> {
        const SIZE: usize = ::core::mem::size_of::<Second>();
        #[allow(clippy::modulo_one)]
        if bytes.len() % SIZE != 0 {
            return Err(quorvec::ule::UleError::length::<Self>(bytes.len()));
        }
        #[allow(clippy::indexing_slicing)]
        for chunk in bytes.chunks_exact(SIZE) {
            const ZERO: usize = 0;;
            const SIZE_0: usize = ::core::mem::size_of::<[u8; 2]>();
            const OFFSET_0: usize = ZERO + SIZE_0;
            if let Some(bytes) = chunk.get(ZERO..ZERO + SIZE_0) {
                <[u8; 2] as quorvec::ule::ULE>::validate_bytes(bytes)?;
            } else {
                return Err(quorvec::ule::UleError::parse::<Self>());
            };
            debug_assert_eq!(OFFSET_0, SIZE);
        }
        Ok(())
    }
}
