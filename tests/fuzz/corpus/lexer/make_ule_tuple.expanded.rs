// #[make_ule] on a tuple struct, with every optional impl.
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub(crate) struct Reading(pub u32, char);

impl quorvec::ule::AsULE for Reading {
    type ULE = ReadingULE;
    fn to_unaligned(self) -> Self::ULE {
        ReadingULE(
            <u32 as quorvec::ule::AsULE>::to_unaligned(self.0),
            <char as quorvec::ule::AsULE>::to_unaligned(self.1),
        )
    }
    fn from_unaligned(unaligned: Self::ULE) -> Self {
        Self(
            <u32 as quorvec::ule::AsULE>::from_unaligned(unaligned.0),
            <char as quorvec::ule::AsULE>::from_unaligned(unaligned.1),
        )
    }
}

#[repr(C, packed)]
#[derive(Copy, Clone, PartialEq, Eq)]
#[doc = "[`ULE`](quorvec::ule::ULE) type for [`Reading`]"]
#[allow(missing_docs)]
pub(crate) struct ReadingULE(
    pub <u32 as quorvec::ule::AsULE>::ULE,
    <char as quorvec::ule::AsULE>::ULE,
);

unsafe impl quorvec::ule::ULE for ReadingULE {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), quorvec::ule::UleError> {
        const SIZE: usize = ::core::mem::size_of::<ReadingULE>();
        #[allow(clippy::modulo_one)]
        if bytes.len() % SIZE != 0 {
            return Err(quorvec::ule::UleError::length::<Self>(bytes.len()));
        }
        #[allow(clippy::indexing_slicing)]
        for chunk in bytes.chunks_exact(SIZE) {
            const ZERO: usize = 0;;
            const SIZE_0: usize = ::core::mem::size_of::<<u32 as quorvec::ule::AsULE>::ULE>();
            const OFFSET_0: usize = ZERO + SIZE_0;
            if let Some(bytes) = chunk.get(ZERO..ZERO + SIZE_0) {
                <<u32 as quorvec::ule::AsULE>::ULE as quorvec::ule::ULE>::validate_bytes(bytes)?;
            } else {
                return Err(quorvec::ule::UleError::parse::<Self>());
            };
            const SIZE_1: usize = ::core::mem::size_of::<<char as quorvec::ule::AsULE>::ULE>();
            const OFFSET_1: usize = OFFSET_0 + SIZE_1;
            if let Some(bytes) = chunk.get(OFFSET_0..OFFSET_0 + SIZE_1) {
                <<char as quorvec::ule::AsULE>::ULE as quorvec::ule::ULE>::validate_bytes(bytes)?;
            } else {
                return Err(quorvec::ule::UleError::parse::<Self>());
            };
            debug_assert_eq!(OFFSET_1, SIZE);
        }
        Ok(())
    }
}

impl core::cmp::PartialOrd for ReadingULE {
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        Some(self.cmp(other))
    }
}

impl core::cmp::Ord for ReadingULE {
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        let this = <Reading as quorvec::ule::AsULE>::from_unaligned(*self);
        let other = <Reading as quorvec::ule::AsULE>::from_unaligned(*other);
        <Reading as core::cmp::Ord>::cmp(&this, &other)
    }
}

#[allow(clippy::derive_hash_xor_eq)]
impl core::hash::Hash for ReadingULE {
    fn hash<H>(&self, state: &mut H)
    where
        H: core::hash::Hasher,
    {
        state.write(<ReadingULE as quorvec::ule::ULE>::slice_as_bytes(&[*self]));
    }
}

impl core::fmt::Debug for ReadingULE {
    fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {
        let this = <Reading as quorvec::ule::AsULE>::from_unaligned(*self);
        <Reading as core::fmt::Debug>::fmt(&this, f)
    }
}

impl<'a> quorvec::maps::QuorMapKV<'a> for Reading {
    type Container = quorvec::QuorVec<'a, Reading>;
    type Slice = quorvec::QuorSlice<Reading>;
    type GetType = ReadingULE;
    type OwnedType = Reading;
}
