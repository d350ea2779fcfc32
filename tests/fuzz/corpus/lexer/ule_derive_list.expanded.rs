// ULE among other derive names: the others stay on the item, in order.
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
#[repr(C, packed)]
#[allow(dead_code)]
pub struct Middle {
    value: u8,
}

unsafe impl quorvec::ule::ULE for Middle {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), quorvec::ule::UleError> {
        const SIZE: usize = ::core::mem::size_of::<Middle>();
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

#[doc = r" ULE last in the list."]
#[derive(Clone, Copy)]
#[repr(C, packed)]
pub struct Last(u8);

unsafe impl quorvec::ule::ULE for Last {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), quorvec::ule::UleError> {
        const SIZE: usize = ::core::mem::size_of::<Last>();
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

#[derive(Hash)]
#[repr(C, packed)]
pub struct Split(u8);

unsafe impl quorvec::ule::ULE for Split {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), quorvec::ule::UleError> {
        const SIZE: usize = ::core::mem::size_of::<Split>();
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
