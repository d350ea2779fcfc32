// derive(ULE) on a packed struct with named fields.
use quorvec::ule::ULE;

/// A date packed into four bytes.
#[derive(ULE, Copy, Clone)]
#[repr(C, packed)]
pub struct DateULE {
    pub year: <u16 as quorvec::ule::AsULE>::ULE,
    pub month: u8,
    pub day: u8,
}
