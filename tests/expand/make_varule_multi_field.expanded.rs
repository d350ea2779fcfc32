// #[make_varule] on structs with several unsized fields, steered by helper attributes.
use std::borrow::Cow;

use quorvec::make_varule;
use quorvec::QuorVec;

#[doc = r" An entry that keeps three variable-size fields behind a 32-bit index."]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, serde::Serialize, serde::Deserialize)]
pub struct Entry<'a> {
    pub key: u16,
    #[serde(borrow)]
    pub name: Cow<'a, str>,
    pub values: QuorVec<'a, u32>,
    #[doc = r" A nested #[make_varule] value, stored as its companion."]
    #[serde(borrow)]
    pub note: Note<'a>,
}

#[repr(C, packed)]
#[doc = "[`VarULE`](quorvec::ule::VarULE) type for [`Entry`]. See [`Entry`] for documentation."]
#[allow(missing_docs)]
pub struct EntryULE {
    pub key: <u16 as quorvec::ule::AsULE>::ULE,
    unsized_fields: quorvec::ule::MultiFieldsULE<3usize, quorvec::vecs::Index32>,
}

impl EntryULE {
    #[doc = "Access the VarULE type behind the unsized `name` field"]
    pub fn name<'a>(&'a self) -> &'a str {
        unsafe { self.unsized_fields.get_field::<str>(0usize) }
    }
    #[doc = "Access the VarULE type behind the unsized `values` field"]
    pub fn values<'a>(&'a self) -> &'a quorvec::QuorSlice<u32> {
        unsafe {
            self.unsized_fields
                .get_field::<quorvec::QuorSlice<u32>>(1usize)
        }
    }
    #[doc = "Access the VarULE type behind the unsized `note` field"]
    pub fn note<'a>(&'a self) -> &'a NoteULE {
        unsafe { self.unsized_fields.get_field::<NoteULE>(2usize) }
    }
}

unsafe impl<'a> quorvec::ule::EncodeAsVarULE<EntryULE> for Entry<'a> {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        unreachable!("other two methods implemented")
    }
    fn encode_var_ule_len(&self) -> usize {
        ::core::mem::size_of::<<u16 as quorvec::ule::AsULE>::ULE>() + quorvec::ule::MultiFieldsULE::<3usize, quorvec::vecs::Index32> ::compute_encoded_len_for([ <str as quorvec::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.name,), <quorvec::QuorSlice<u32> as quorvec::ule::EncodeAsVarULE<quorvec::QuorSlice<u32> >>::encode_var_ule_len(&*self.values,), <Note<'a> as quorvec::ule::EncodeAsVarULE<NoteULE>>::encode_var_ule_len(&self.note,)])
    }
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        debug_assert_eq!(
            <Self as quorvec::ule::EncodeAsVarULE<EntryULE>>::encode_var_ule_len(self),
            dst.len()
        );
        const ZERO: usize = 0;;
        const SIZE_0: usize = ::core::mem::size_of::<<u16 as quorvec::ule::AsULE>::ULE>();
        const OFFSET_0: usize = ZERO + SIZE_0;
        #[allow(clippy::indexing_slicing)]
        let out = &mut dst[ZERO..ZERO + SIZE_0];
        let unaligned = quorvec::ule::AsULE::to_unaligned(self.key);
        let unaligned_slice = &[unaligned];
        let src = <<u16 as quorvec::ule::AsULE>::ULE as quorvec::ule::ULE>::slice_as_bytes(
            unaligned_slice,
        );
        out.copy_from_slice(src);
        #[allow(clippy::indexing_slicing)]
        let out = &mut dst[OFFSET_0..];
        let lengths =
            [
                <str as quorvec::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.name),
                <quorvec::QuorSlice<u32> as quorvec::ule::EncodeAsVarULE<
                    quorvec::QuorSlice<u32>,
                >>::encode_var_ule_len(&*self.values),
                <Note<'a> as quorvec::ule::EncodeAsVarULE<NoteULE>>::encode_var_ule_len(&self.note),
            ];
        let mut multi = quorvec::ule::MultiFieldsULE::<3usize, quorvec::vecs::Index32> ::new_from_lengths_partially_initialized(lengths, out);
        unsafe {
            multi.set_field_at::<str, str>(0usize, &*self.name);
            multi.set_field_at::<quorvec::QuorSlice<u32>, quorvec::QuorSlice<u32>>(
                1usize,
                &*self.values,
            );
            multi.set_field_at::<NoteULE, Note<'a>>(2usize, &self.note);
        }
    }
}

unsafe impl<'a> quorvec::ule::EncodeAsVarULE<EntryULE> for &'_ Entry<'a> {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        unreachable!("other two methods implemented")
    }
    fn encode_var_ule_len(&self) -> usize {
        <Entry<'a> as quorvec::ule::EncodeAsVarULE<EntryULE>>::encode_var_ule_len(*self)
    }
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        <Entry<'a> as quorvec::ule::EncodeAsVarULE<EntryULE>>::encode_var_ule_write(*self, dst)
    }
}

impl<'a> quorvec::__quorvec_internal_reexport::QuorFrom<'a, EntryULE> for Entry<'a> {
    fn quor_from(other: &'a EntryULE) -> Self {
        Self {
            key: <u16 as quorvec::ule::AsULE>::from_unaligned(other.key),
            name:
                <Cow<'a, str> as quorvec::__quorvec_internal_reexport::QuorFrom<'a, str>>::quor_from(
                    &other.name(),
                ),
            values: <QuorVec<'a, u32> as quorvec::__quorvec_internal_reexport::QuorFrom<
                'a,
                quorvec::QuorSlice<u32>,
            >>::quor_from(&other.values()),
            note:
                <Note<'a> as quorvec::__quorvec_internal_reexport::QuorFrom<'a, NoteULE>>::quor_from(
                    &other.note(),
                ),
        }
    }
}

impl<'a> From<&'a EntryULE> for Entry<'a> {
    fn from(other: &'a EntryULE) -> Self {
        <Self as quorvec::__quorvec_internal_reexport::QuorFrom<'a, EntryULE>>::quor_from(other)
    }
}

const __IMPL_VarULE_FOR_EntryULE_ULE_SIZE: usize =
    0 + ::core::mem::size_of::<<u16 as quorvec::ule::AsULE>::ULE>();

unsafe impl quorvec::ule::VarULE for EntryULE {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), quorvec::ule::UleError> {
        debug_assert_eq!(OFFSET_0, __IMPL_VarULE_FOR_EntryULE_ULE_SIZE);
        let Some(last_field_bytes) = bytes.get(OFFSET_0..) else {
            return Err(quorvec::ule::UleError::parse::<Self>());
        };
        const ZERO: usize = 0;;
        const SIZE_0: usize = ::core::mem::size_of::<<u16 as quorvec::ule::AsULE>::ULE>();
        const OFFSET_0: usize = ZERO + SIZE_0;
        if let Some(bytes) = bytes.get(ZERO..ZERO + SIZE_0) {
            <<u16 as quorvec::ule::AsULE>::ULE as quorvec::ule::ULE>::validate_bytes(bytes)?;
        } else {
            return Err(quorvec::ule::UleError::parse::<Self>());
        };
        let multi = quorvec::ule::MultiFieldsULE::<3usize, quorvec::vecs::Index32>::parse_bytes(
            last_field_bytes,
        )?;
        unsafe {
            multi.validate_field::<str>(0usize)?;
            multi.validate_field::<quorvec::QuorSlice<u32>>(1usize)?;
            multi.validate_field::<NoteULE>(2usize)?;
        }
        Ok(())
    }
    #[inline]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        let unsized_bytes = bytes.get_unchecked(__IMPL_VarULE_FOR_EntryULE_ULE_SIZE..);
        let unsized_ref = <quorvec::ule::MultiFieldsULE::<3usize, quorvec::vecs::Index32> as quorvec::ule::VarULE>::from_bytes_unchecked(unsized_bytes);
        let (_ptr, metadata): (usize, usize) = ::core::mem::transmute(unsized_ref);
        let entire_struct_as_slice: *const [u8] =
            ::core::ptr::slice_from_raw_parts(bytes.as_ptr(), metadata);
        &*(entire_struct_as_slice as *const Self)
    }
}

impl core::cmp::PartialOrd for EntryULE {
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        Some(self.cmp(other))
    }
}

impl core::cmp::Ord for EntryULE {
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        let this =
            <Entry as quorvec::__quorvec_internal_reexport::QuorFrom<EntryULE>>::quor_from(self);
        let other =
            <Entry as quorvec::__quorvec_internal_reexport::QuorFrom<EntryULE>>::quor_from(other);
        <Entry as core::cmp::Ord>::cmp(&this, &other)
    }
}

impl core::cmp::PartialEq for EntryULE {
    fn eq(&self, other: &Self) -> bool {
        <Self as quorvec::ule::VarULE>::as_bytes(&self)
            == <Self as quorvec::ule::VarULE>::as_bytes(&other)
    }
}

impl core::cmp::Eq for EntryULE {}

impl quorvec::__quorvec_internal_reexport::serde::Serialize for EntryULE {
    fn serialize<S>(&self, serializer: S) -> Result<S::Ok, S::Error>
    where
        S: quorvec::__quorvec_internal_reexport::serde::Serializer,
    {
        if serializer.is_human_readable() {
            let this =
                <Entry as quorvec::__quorvec_internal_reexport::QuorFrom<EntryULE>>::quor_from(
                    self,
                );
            <Entry as quorvec::__quorvec_internal_reexport::serde::Serialize>::serialize(
                &this, serializer,
            )
        } else {
            serializer.serialize_bytes(quorvec::ule::VarULE::as_bytes(self))
        }
    }
}

impl<'de> quorvec::__quorvec_internal_reexport::serde::Deserialize<'de>
    for quorvec::__quorvec_internal_reexport::boxed::Box<EntryULE>
{
    fn deserialize<D>(deserializer: D) -> Result<Self, D::Error>
    where
        D: quorvec::__quorvec_internal_reexport::serde::Deserializer<'de>,
    {
        if deserializer.is_human_readable() {
            let this =
                <Entry as quorvec::__quorvec_internal_reexport::serde::Deserialize>::deserialize(
                    deserializer,
                )?;
            Ok(quorvec::ule::encode_varule_to_box(&this))
        } else {
            let deserialized = <&EntryULE>::deserialize(deserializer)?;
            Ok(quorvec::ule::VarULE::to_boxed(deserialized))
        }
    }
}

impl<'a, 'de: 'a> quorvec::__quorvec_internal_reexport::serde::Deserialize<'de> for &'a EntryULE {
    fn deserialize<D>(deserializer: D) -> Result<Self, D::Error>
    where
        D: quorvec::__quorvec_internal_reexport::serde::Deserializer<'de>,
    {
        if !deserializer.is_human_readable() {
            let bytes = <&[u8]>::deserialize(deserializer)?;
            <EntryULE as quorvec::ule::VarULE>::parse_bytes(bytes)
                .map_err(quorvec::__quorvec_internal_reexport::serde::de::Error::custom)
        } else {
            Err(
                quorvec::__quorvec_internal_reexport::serde::de::Error::custom(
                    "&EntryULE can only deserialize in zero-copy ways",
                ),
            )
        }
    }
}

impl core::fmt::Debug for EntryULE {
    fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {
        let this =
            <Entry as quorvec::__quorvec_internal_reexport::QuorFrom<EntryULE>>::quor_from(self);
        <Entry as core::fmt::Debug>::fmt(&this, f)
    }
}

impl quorvec::__quorvec_internal_reexport::borrow::ToOwned for EntryULE {
    type Owned = quorvec::__quorvec_internal_reexport::boxed::Box<Self>;
    fn to_owned(&self) -> Self::Owned {
        quorvec::ule::encode_varule_to_box(self)
    }
}

#[allow(clippy::derive_hash_xor_eq)]
impl core::hash::Hash for EntryULE {
    fn hash<H>(&self, state: &mut H)
    where
        H: core::hash::Hasher,
    {
        state.write(<EntryULE as quorvec::ule::VarULE>::as_bytes(&self));
    }
}

#[doc = r" The nested value; its companion is one `str`."]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, serde::Serialize, serde::Deserialize)]
pub struct Note<'a>(#[serde(borrow)] pub Cow<'a, str>);

#[repr(transparent)]
#[doc = "[`VarULE`](quorvec::ule::VarULE) type for [`Note`]. See [`Note`] for documentation."]
#[allow(missing_docs)]
pub struct NoteULE(pub str);

unsafe impl<'a> quorvec::ule::EncodeAsVarULE<NoteULE> for Note<'a> {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        unreachable!("other two methods implemented")
    }
    fn encode_var_ule_len(&self) -> usize {
        <str as quorvec::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.0)
    }
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        debug_assert_eq!(
            <Self as quorvec::ule::EncodeAsVarULE<NoteULE>>::encode_var_ule_len(self),
            dst.len()
        );
        const ZERO: usize = 0;
        #[allow(clippy::indexing_slicing)]
        let out = &mut dst[ZERO..];
        <str as quorvec::ule::EncodeAsVarULE<str>>::encode_var_ule_write(&*self.0, out)
    }
}

unsafe impl<'a> quorvec::ule::EncodeAsVarULE<NoteULE> for &'_ Note<'a> {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        unreachable!("other two methods implemented")
    }
    fn encode_var_ule_len(&self) -> usize {
        <Note<'a> as quorvec::ule::EncodeAsVarULE<NoteULE>>::encode_var_ule_len(*self)
    }
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        <Note<'a> as quorvec::ule::EncodeAsVarULE<NoteULE>>::encode_var_ule_write(*self, dst)
    }
}

impl<'a> quorvec::__quorvec_internal_reexport::QuorFrom<'a, NoteULE> for Note<'a> {
    fn quor_from(other: &'a NoteULE) -> Self {
        Self(
            <Cow<'a, str> as quorvec::__quorvec_internal_reexport::QuorFrom<'a, str>>::quor_from(
                &other.0,
            ),
        )
    }
}

impl<'a> From<&'a NoteULE> for Note<'a> {
    fn from(other: &'a NoteULE) -> Self {
        <Self as quorvec::__quorvec_internal_reexport::QuorFrom<'a, NoteULE>>::quor_from(other)
    }
}

const __IMPL_VarULE_FOR_NoteULE_ULE_SIZE: usize = 0;

unsafe impl quorvec::ule::VarULE for NoteULE {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), quorvec::ule::UleError> {
        debug_assert_eq!(ZERO, __IMPL_VarULE_FOR_NoteULE_ULE_SIZE);
        let Some(last_field_bytes) = bytes.get(ZERO..) else {
            return Err(quorvec::ule::UleError::parse::<Self>());
        };
        const ZERO: usize = 0;
        <str as quorvec::ule::VarULE>::validate_bytes(last_field_bytes)?;
        Ok(())
    }
    #[inline]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        let unsized_bytes = bytes.get_unchecked(__IMPL_VarULE_FOR_NoteULE_ULE_SIZE..);
        let unsized_ref = <str as quorvec::ule::VarULE>::from_bytes_unchecked(unsized_bytes);
        let (_ptr, metadata): (usize, usize) = ::core::mem::transmute(unsized_ref);
        let entire_struct_as_slice: *const [u8] =
            ::core::ptr::slice_from_raw_parts(bytes.as_ptr(), metadata);
        &*(entire_struct_as_slice as *const Self)
    }
}

impl core::cmp::PartialOrd for NoteULE {
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        Some(self.cmp(other))
    }
}

impl core::cmp::Ord for NoteULE {
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        let this =
            <Note as quorvec::__quorvec_internal_reexport::QuorFrom<NoteULE>>::quor_from(self);
        let other =
            <Note as quorvec::__quorvec_internal_reexport::QuorFrom<NoteULE>>::quor_from(other);
        <Note as core::cmp::Ord>::cmp(&this, &other)
    }
}

impl core::cmp::PartialEq for NoteULE {
    fn eq(&self, other: &Self) -> bool {
        <Self as quorvec::ule::VarULE>::as_bytes(&self)
            == <Self as quorvec::ule::VarULE>::as_bytes(&other)
    }
}

impl core::cmp::Eq for NoteULE {}

impl<'a> quorvec::maps::QuorMapKV<'a> for NoteULE {
    type Container = quorvec::VarQuorVec<'a, NoteULE>;
    type Slice = quorvec::VarQuorSlice<NoteULE>;
    type GetType = NoteULE;
    type OwnedType = quorvec::__quorvec_internal_reexport::boxed::Box<NoteULE>;
}

impl quorvec::__quorvec_internal_reexport::borrow::ToOwned for NoteULE {
    type Owned = quorvec::__quorvec_internal_reexport::boxed::Box<Self>;
    fn to_owned(&self) -> Self::Owned {
        quorvec::ule::encode_varule_to_box(self)
    }
}

#[doc = r" Owned fields: no borrowing conversion, so no ordering either."]
pub struct Record(pub u8, pub String, pub Box<[u8]>);

#[repr(C, packed)]
#[doc = "[`VarULE`](quorvec::ule::VarULE) type for [`Record`]. See [`Record`] for documentation."]
#[allow(missing_docs)]
pub struct RecordULE(
    pub <u8 as quorvec::ule::AsULE>::ULE,
    quorvec::ule::MultiFieldsULE<2usize, quorvec::vecs::Index16>,
);

impl RecordULE {
    #[doc = "Access the VarULE type behind tuple struct field #1"]
    pub fn field_1<'a>(&'a self) -> &'a str {
        unsafe { self.1.get_field::<str>(0usize) }
    }
    #[doc = "Access the VarULE type behind tuple struct field #2"]
    pub fn field_2<'a>(&'a self) -> &'a [u8] {
        unsafe { self.1.get_field::<[u8]>(1usize) }
    }
}

unsafe impl quorvec::ule::EncodeAsVarULE<RecordULE> for Record {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        unreachable!("other two methods implemented")
    }
    fn encode_var_ule_len(&self) -> usize {
        ::core::mem::size_of::<<u8 as quorvec::ule::AsULE>::ULE>() + quorvec::ule::MultiFieldsULE::<2usize, quorvec::vecs::Index16> ::compute_encoded_len_for([ <str as quorvec::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.1,), <[u8] as quorvec::ule::EncodeAsVarULE<[u8]>>::encode_var_ule_len(&*self.2,)])
    }
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        debug_assert_eq!(
            <Self as quorvec::ule::EncodeAsVarULE<RecordULE>>::encode_var_ule_len(self),
            dst.len()
        );
        const ZERO: usize = 0;;
        const SIZE_0: usize = ::core::mem::size_of::<<u8 as quorvec::ule::AsULE>::ULE>();
        const OFFSET_0: usize = ZERO + SIZE_0;
        #[allow(clippy::indexing_slicing)]
        let out = &mut dst[ZERO..ZERO + SIZE_0];
        let unaligned = quorvec::ule::AsULE::to_unaligned(self.0);
        let unaligned_slice = &[unaligned];
        let src = <<u8 as quorvec::ule::AsULE>::ULE as quorvec::ule::ULE>::slice_as_bytes(
            unaligned_slice,
        );
        out.copy_from_slice(src);
        #[allow(clippy::indexing_slicing)]
        let out = &mut dst[OFFSET_0..];
        let lengths = [
            <str as quorvec::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.1),
            <[u8] as quorvec::ule::EncodeAsVarULE<[u8]>>::encode_var_ule_len(&*self.2),
        ];
        let mut multi = quorvec::ule::MultiFieldsULE::<2usize, quorvec::vecs::Index16> ::new_from_lengths_partially_initialized(lengths, out);
        unsafe {
            multi.set_field_at::<str, str>(0usize, &*self.1);
            multi.set_field_at::<[u8], [u8]>(1usize, &*self.2);
        }
    }
}

unsafe impl quorvec::ule::EncodeAsVarULE<RecordULE> for &'_ Record {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        unreachable!("other two methods implemented")
    }
    fn encode_var_ule_len(&self) -> usize {
        <Record as quorvec::ule::EncodeAsVarULE<RecordULE>>::encode_var_ule_len(*self)
    }
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        <Record as quorvec::ule::EncodeAsVarULE<RecordULE>>::encode_var_ule_write(*self, dst)
    }
}

const __IMPL_VarULE_FOR_RecordULE_ULE_SIZE: usize =
    0 + ::core::mem::size_of::<<u8 as quorvec::ule::AsULE>::ULE>();

unsafe impl quorvec::ule::VarULE for RecordULE {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), quorvec::ule::UleError> {
        debug_assert_eq!(OFFSET_0, __IMPL_VarULE_FOR_RecordULE_ULE_SIZE);
        let Some(last_field_bytes) = bytes.get(OFFSET_0..) else {
            return Err(quorvec::ule::UleError::parse::<Self>());
        };
        const ZERO: usize = 0;;
        const SIZE_0: usize = ::core::mem::size_of::<<u8 as quorvec::ule::AsULE>::ULE>();
        const OFFSET_0: usize = ZERO + SIZE_0;
        if let Some(bytes) = bytes.get(ZERO..ZERO + SIZE_0) {
            <<u8 as quorvec::ule::AsULE>::ULE as quorvec::ule::ULE>::validate_bytes(bytes)?;
        } else {
            return Err(quorvec::ule::UleError::parse::<Self>());
        };
        let multi = quorvec::ule::MultiFieldsULE::<2usize, quorvec::vecs::Index16>::parse_bytes(
            last_field_bytes,
        )?;
        unsafe {
            multi.validate_field::<str>(0usize)?;
            multi.validate_field::<[u8]>(1usize)?;
        }
        Ok(())
    }
    #[inline]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        let unsized_bytes = bytes.get_unchecked(__IMPL_VarULE_FOR_RecordULE_ULE_SIZE..);
        let unsized_ref = <quorvec::ule::MultiFieldsULE::<2usize, quorvec::vecs::Index16> as quorvec::ule::VarULE>::from_bytes_unchecked(unsized_bytes);
        let (_ptr, metadata): (usize, usize) = ::core::mem::transmute(unsized_ref);
        let entire_struct_as_slice: *const [u8] =
            ::core::ptr::slice_from_raw_parts(bytes.as_ptr(), metadata);
        &*(entire_struct_as_slice as *const Self)
    }
}

impl core::cmp::PartialEq for RecordULE {
    fn eq(&self, other: &Self) -> bool {
        <Self as quorvec::ule::VarULE>::as_bytes(&self)
            == <Self as quorvec::ule::VarULE>::as_bytes(&other)
    }
}

impl core::cmp::Eq for RecordULE {}

impl<'a> quorvec::maps::QuorMapKV<'a> for RecordULE {
    type Container = quorvec::VarQuorVec<'a, RecordULE>;
    type Slice = quorvec::VarQuorSlice<RecordULE>;
    type GetType = RecordULE;
    type OwnedType = quorvec::__quorvec_internal_reexport::boxed::Box<RecordULE>;
}
