// derive(VarULE) on a packed struct whose last field is unsized.
#[derive(quorvec::ule::VarULE)]
#[repr(C, packed)]
pub struct Named {
    count: u8,
    rest: [u8],
}
