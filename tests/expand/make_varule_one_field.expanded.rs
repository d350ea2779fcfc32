// #[make_varule] on a struct with one unsized field: the companion stores it in place.
use std::borrow::Cow;

use quorvec::make_varule;

#[doc = r" A label with an id."]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Label<'a> {
    pub id: u32,
    pub text: Cow<'a, str>,
}

#[repr(C, packed)]
#[doc = "[`VarULE`](quorvec::ule::VarULE) type for [`Label`]. See [`Label`] for documentation."]
#[allow(missing_docs)]
pub struct LabelULE {
    pub id: <u32 as quorvec::ule::AsULE>::ULE,
    pub text: str,
}

unsafe impl<'a> quorvec::ule::EncodeAsVarULE<LabelULE> for Label<'a> {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        unreachable!("other two methods implemented")
    }
    fn encode_var_ule_len(&self) -> usize {
        ::core::mem::size_of::<<u32 as quorvec::ule::AsULE>::ULE>()
            + <str as quorvec::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.text)
    }
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        debug_assert_eq!(
            <Self as quorvec::ule::EncodeAsVarULE<LabelULE>>::encode_var_ule_len(self),
            dst.len()
        );
        const ZERO: usize = 0;;
        const SIZE_0: usize = ::core::mem::size_of::<<u32 as quorvec::ule::AsULE>::ULE>();
        const OFFSET_0: usize = ZERO + SIZE_0;
        #[allow(clippy::indexing_slicing)]
        let out = &mut dst[ZERO..ZERO + SIZE_0];
        let unaligned = quorvec::ule::AsULE::to_unaligned(self.id);
        let unaligned_slice = &[unaligned];
        let src = <<u32 as quorvec::ule::AsULE>::ULE as quorvec::ule::ULE>::slice_as_bytes(
            unaligned_slice,
        );
        out.copy_from_slice(src);
        #[allow(clippy::indexing_slicing)]
        let out = &mut dst[OFFSET_0..];
        <str as quorvec::ule::EncodeAsVarULE<str>>::encode_var_ule_write(&*self.text, out)
    }
}

unsafe impl<'a> quorvec::ule::EncodeAsVarULE<LabelULE> for &'_ Label<'a> {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        unreachable!("other two methods implemented")
    }
    fn encode_var_ule_len(&self) -> usize {
        <Label<'a> as quorvec::ule::EncodeAsVarULE<LabelULE>>::encode_var_ule_len(*self)
    }
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        <Label<'a> as quorvec::ule::EncodeAsVarULE<LabelULE>>::encode_var_ule_write(*self, dst)
    }
}

impl<'a> quorvec::__quorvec_internal_reexport::QuorFrom<'a, LabelULE> for Label<'a> {
    fn quor_from(other: &'a LabelULE) -> Self {
        Self {
            id: <u32 as quorvec::ule::AsULE>::from_unaligned(other.id),
            text:
                <Cow<'a, str> as quorvec::__quorvec_internal_reexport::QuorFrom<'a, str>>::quor_from(
                    &other.text,
                ),
        }
    }
}

impl<'a> From<&'a LabelULE> for Label<'a> {
    fn from(other: &'a LabelULE) -> Self {
        <Self as quorvec::__quorvec_internal_reexport::QuorFrom<'a, LabelULE>>::quor_from(other)
    }
}

const __IMPL_VarULE_FOR_LabelULE_ULE_SIZE: usize =
    0 + ::core::mem::size_of::<<u32 as quorvec::ule::AsULE>::ULE>();

unsafe impl quorvec::ule::VarULE for LabelULE {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), quorvec::ule::UleError> {
        debug_assert_eq!(OFFSET_0, __IMPL_VarULE_FOR_LabelULE_ULE_SIZE);
        let Some(last_field_bytes) = bytes.get(OFFSET_0..) else {
            return Err(quorvec::ule::UleError::parse::<Self>());
        };
        const ZERO: usize = 0;;
        const SIZE_0: usize = ::core::mem::size_of::<<u32 as quorvec::ule::AsULE>::ULE>();
        const OFFSET_0: usize = ZERO + SIZE_0;
        if let Some(bytes) = bytes.get(ZERO..ZERO + SIZE_0) {
            <<u32 as quorvec::ule::AsULE>::ULE as quorvec::ule::ULE>::validate_bytes(bytes)?;
        } else {
            return Err(quorvec::ule::UleError::parse::<Self>());
        };
        <str as quorvec::ule::VarULE>::validate_bytes(last_field_bytes)?;
        Ok(())
    }
    #[inline]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        let unsized_bytes = bytes.get_unchecked(__IMPL_VarULE_FOR_LabelULE_ULE_SIZE..);
        let unsized_ref = <str as quorvec::ule::VarULE>::from_bytes_unchecked(unsized_bytes);
        let (_ptr, metadata): (usize, usize) = ::core::mem::transmute(unsized_ref);
        let entire_struct_as_slice: *const [u8] =
            ::core::ptr::slice_from_raw_parts(bytes.as_ptr(), metadata);
        &*(entire_struct_as_slice as *const Self)
    }
}

impl core::cmp::PartialOrd for LabelULE {
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        Some(self.cmp(other))
    }
}

impl core::cmp::Ord for LabelULE {
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        let this =
            <Label as quorvec::__quorvec_internal_reexport::QuorFrom<LabelULE>>::quor_from(self);
        let other =
            <Label as quorvec::__quorvec_internal_reexport::QuorFrom<LabelULE>>::quor_from(other);
        <Label as core::cmp::Ord>::cmp(&this, &other)
    }
}

impl core::cmp::PartialEq for LabelULE {
    fn eq(&self, other: &Self) -> bool {
        <Self as quorvec::ule::VarULE>::as_bytes(&self)
            == <Self as quorvec::ule::VarULE>::as_bytes(&other)
    }
}

impl core::cmp::Eq for LabelULE {}

impl<'a> quorvec::maps::QuorMapKV<'a> for LabelULE {
    type Container = quorvec::VarQuorVec<'a, LabelULE>;
    type Slice = quorvec::VarQuorSlice<LabelULE>;
    type GetType = LabelULE;
    type OwnedType = quorvec::__quorvec_internal_reexport::boxed::Box<LabelULE>;
}

impl quorvec::__quorvec_internal_reexport::borrow::ToOwned for LabelULE {
    type Owned = quorvec::__quorvec_internal_reexport::boxed::Box<Self>;
    fn to_owned(&self) -> Self::Owned {
        quorvec::ule::encode_varule_to_box(self)
    }
}
