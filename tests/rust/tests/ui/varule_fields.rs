// A variable-size tail must itself be read in place.
use quorvec::ule::VarULE;

#[derive(VarULE)]
#[repr(C, packed)]
pub struct Label {
    pub id: u8,
    pub text: String,
}

#[derive(VarULE)]
#[repr(C, packed)]
pub struct Numbers {
    pub count: u8,
    pub values: [u16],
}

// Growable data is variable-size: it can only be the tail, as `str` or `[T]`.
#[derive(VarULE)]
#[repr(C, packed)]
pub struct Tagged {
    pub tag: String,
    pub rest: str,
}

fn main() {}
