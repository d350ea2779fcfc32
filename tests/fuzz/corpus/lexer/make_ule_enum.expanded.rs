// #[make_ule] on a one-byte enum whose discriminants fill 0x10..=0x12, with every optional impl.
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
pub enum Level {
    Low = 0x10,
    High = 0x12,
    Mid = 0x11,
}

#[repr(transparent)]
#[derive(Copy, Clone, PartialEq, Eq, Ord, PartialOrd)]
#[doc = "[`ULE`](quorvec::ule::ULE) type for Level"]
pub struct LevelULE(u8);

unsafe impl quorvec::ule::ULE for LevelULE {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), quorvec::ule::UleError> {
        for byte in bytes {
            if *byte < 16u8 || *byte > 18u8 {
                return Err(quorvec::ule::UleError::parse::<Self>());
            }
        }
        Ok(())
    }
}

impl quorvec::ule::AsULE for Level {
    type ULE = LevelULE;
    fn to_unaligned(self) -> Self::ULE {
        unsafe { ::core::mem::transmute(self) }
    }
    fn from_unaligned(other: Self::ULE) -> Self {
        match Self::new_from_u8(other.0) {
            Some(value) => value,
            None => panic!("byte is not a discriminant of the enum"),
        }
    }
}

impl Level {
    #[doc = r" Attempt to construct the value from its corresponding integer,"]
    #[doc = r" returning `None` if not possible"]
    #[allow(clippy::manual_range_contains)]
    pub(crate) fn new_from_u8(value: u8) -> Option<Self> {
        if value >= 16u8 && value <= 18u8 {
            unsafe { Some(::core::mem::transmute(value)) }
        } else {
            None
        }
    }
}

impl core::fmt::Debug for LevelULE {
    fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {
        let this = <Level as quorvec::ule::AsULE>::from_unaligned(*self);
        <Level as core::fmt::Debug>::fmt(&this, f)
    }
}

impl<'a> quorvec::maps::QuorMapKV<'a> for Level {
    type Container = quorvec::QuorVec<'a, Level>;
    type Slice = quorvec::QuorSlice<Level>;
    type GetType = LevelULE;
    type OwnedType = Level;
}

// Without the ordering of the companion and without the map impl.
#[derive(Copy, Clone)]
#[repr(u8)]
enum Flag {
    Off = 0,
    On = 1,
}

#[repr(transparent)]
#[derive(Copy, Clone, PartialEq, Eq)]
#[doc = "[`ULE`](quorvec::ule::ULE) type for Flag"]
struct FlagULE(u8);

unsafe impl quorvec::ule::ULE for FlagULE {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), quorvec::ule::UleError> {
        for byte in bytes {
            if *byte < 0u8 || *byte > 1u8 {
                return Err(quorvec::ule::UleError::parse::<Self>());
            }
        }
        Ok(())
    }
}

impl quorvec::ule::AsULE for Flag {
    type ULE = FlagULE;
    fn to_unaligned(self) -> Self::ULE {
        unsafe { ::core::mem::transmute(self) }
    }
    fn from_unaligned(other: Self::ULE) -> Self {
        match Self::new_from_u8(other.0) {
            Some(value) => value,
            None => panic!("byte is not a discriminant of the enum"),
        }
    }
}

impl Flag {
    #[doc = r" Attempt to construct the value from its corresponding integer,"]
    #[doc = r" returning `None` if not possible"]
    #[allow(clippy::manual_range_contains)]
    pub(crate) fn new_from_u8(value: u8) -> Option<Self> {
        if value >= 0u8 && value <= 1u8 {
            unsafe { Some(::core::mem::transmute(value)) }
        } else {
            None
        }
    }
}
