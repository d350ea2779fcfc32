// derive(ULE) on a transparent wrapper around one field.
#[repr(transparent)]
#[derive(quorvec::ule::ULE, Copy, Clone, PartialEq, Eq)]
pub struct CharULE([u8; 3]);
