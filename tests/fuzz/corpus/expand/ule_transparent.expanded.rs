// derive(ULE) on a transparent wrapper around one field.
#[repr(transparent)]
#[derive(Copy, Clone, PartialEq, Eq)]
pub struct CharULE([u8; 3]);

unsafe impl quorvec::ule::ULE for CharULE {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), quorvec::ule::UleError> {
        const SIZE: usize = ::core::mem::size_of::<CharULE>();
        #[allow(clippy::modulo_one)]
        if bytes.len() % SIZE != 0 {
            return Err(quorvec::ule::UleError::length::<Self>(bytes.len()));
        }
        #[allow(clippy::indexing_slicing)]
        for chunk in bytes.chunks_exact(SIZE) {
            const ZERO: usize = 0;;
            const SIZE_0: usize = ::core::mem::size_of::<[u8; 3]>();
            const OFFSET_0: usize = ZERO + SIZE_0;
            if let Some(bytes) = chunk.get(ZERO..ZERO + SIZE_0) {
                <[u8; 3] as quorvec::ule::ULE>::validate_bytes(bytes)?;
            } else {
                return Err(quorvec::ule::UleError::parse::<Self>());
            };
            debug_assert_eq!(OFFSET_0, SIZE);
        }
        Ok(())
    }
}
