// derive(VarULE) on a packed struct whose last field is unsized.
#[repr(C, packed)]
pub struct Named {
    count: u8,
    rest: [u8],
}

const __IMPL_VarULE_FOR_Named_ULE_SIZE: usize = 0 + ::core::mem::size_of::<u8>();

unsafe impl quorvec::ule::VarULE for Named {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), quorvec::ule::UleError> {
        debug_assert_eq!(OFFSET_0, __IMPL_VarULE_FOR_Named_ULE_SIZE);
        let Some(last_field_bytes) = bytes.get(OFFSET_0..) else {
            return Err(quorvec::ule::UleError::parse::<Self>());
        };
        const ZERO: usize = 0;;
        const SIZE_0: usize = ::core::mem::size_of::<u8>();
        const OFFSET_0: usize = ZERO + SIZE_0;
        if let Some(bytes) = bytes.get(ZERO..ZERO + SIZE_0) {
            <u8 as quorvec::ule::ULE>::validate_bytes(bytes)?;
        } else {
            return Err(quorvec::ule::UleError::parse::<Self>());
        };
        <[u8] as quorvec::ule::VarULE>::validate_bytes(last_field_bytes)?;
        Ok(())
    }
    #[inline]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        let unsized_bytes = bytes.get_unchecked(__IMPL_VarULE_FOR_Named_ULE_SIZE..);
        let unsized_ref = <[u8] as quorvec::ule::VarULE>::from_bytes_unchecked(unsized_bytes);
        let (_ptr, metadata): (usize, usize) = ::core::mem::transmute(unsized_ref);
        let entire_struct_as_slice: *const [u8] =
            ::core::ptr::slice_from_raw_parts(bytes.as_ptr(), metadata);
        &*(entire_struct_as_slice as *const Self)
    }
}
