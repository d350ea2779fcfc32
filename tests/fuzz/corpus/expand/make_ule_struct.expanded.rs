// #[make_ule] on a struct with named fields, with every optional impl.
use quorvec::make_ule;

#[doc = r" A calendar date."]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Date {
    pub year: u16,
    pub month: u8,
    day: u8,
}

impl quorvec::ule::AsULE for Date {
    type ULE = DateULE;
    fn to_unaligned(self) -> Self::ULE {
        DateULE {
            year: <u16 as quorvec::ule::AsULE>::to_unaligned(self.year),
            month: <u8 as quorvec::ule::AsULE>::to_unaligned(self.month),
            day: <u8 as quorvec::ule::AsULE>::to_unaligned(self.day),
        }
    }
    fn from_unaligned(unaligned: Self::ULE) -> Self {
        Self {
            year: <u16 as quorvec::ule::AsULE>::from_unaligned(unaligned.year),
            month: <u8 as quorvec::ule::AsULE>::from_unaligned(unaligned.month),
            day: <u8 as quorvec::ule::AsULE>::from_unaligned(unaligned.day),
        }
    }
}

#[repr(C, packed)]
#[derive(Copy, Clone, PartialEq, Eq)]
#[doc = "[`ULE`](quorvec::ule::ULE) type for [`Date`]"]
#[allow(missing_docs)]
pub struct DateULE {
    pub year: <u16 as quorvec::ule::AsULE>::ULE,
    pub month: <u8 as quorvec::ule::AsULE>::ULE,
    day: <u8 as quorvec::ule::AsULE>::ULE,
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
            const SIZE_1: usize = ::core::mem::size_of::<<u8 as quorvec::ule::AsULE>::ULE>();
            const OFFSET_1: usize = OFFSET_0 + SIZE_1;
            if let Some(bytes) = chunk.get(OFFSET_0..OFFSET_0 + SIZE_1) {
                <<u8 as quorvec::ule::AsULE>::ULE as quorvec::ule::ULE>::validate_bytes(bytes)?;
            } else {
                return Err(quorvec::ule::UleError::parse::<Self>());
            };
            const SIZE_2: usize = ::core::mem::size_of::<<u8 as quorvec::ule::AsULE>::ULE>();
            const OFFSET_2: usize = OFFSET_1 + SIZE_2;
            if let Some(bytes) = chunk.get(OFFSET_1..OFFSET_1 + SIZE_2) {
                <<u8 as quorvec::ule::AsULE>::ULE as quorvec::ule::ULE>::validate_bytes(bytes)?;
            } else {
                return Err(quorvec::ule::UleError::parse::<Self>());
            };
            debug_assert_eq!(OFFSET_2, SIZE);
        }
        Ok(())
    }
}

impl core::cmp::PartialOrd for DateULE {
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        Some(self.cmp(other))
    }
}

impl core::cmp::Ord for DateULE {
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        let this = <Date as quorvec::ule::AsULE>::from_unaligned(*self);
        let other = <Date as quorvec::ule::AsULE>::from_unaligned(*other);
        <Date as core::cmp::Ord>::cmp(&this, &other)
    }
}

#[allow(clippy::derive_hash_xor_eq)]
impl core::hash::Hash for DateULE {
    fn hash<H>(&self, state: &mut H)
    where
        H: core::hash::Hasher,
    {
        state.write(<DateULE as quorvec::ule::ULE>::slice_as_bytes(&[*self]));
    }
}

impl core::fmt::Debug for DateULE {
    fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {
        let this = <Date as quorvec::ule::AsULE>::from_unaligned(*self);
        <Date as core::fmt::Debug>::fmt(&this, f)
    }
}

impl<'a> quorvec::maps::QuorMapKV<'a> for Date {
    type Container = quorvec::QuorVec<'a, Date>;
    type Slice = quorvec::QuorSlice<Date>;
    type GetType = DateULE;
    type OwnedType = Date;
}
