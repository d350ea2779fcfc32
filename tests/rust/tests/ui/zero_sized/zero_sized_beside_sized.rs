//! Zero-sized fields next to a sized one, and the runtime's own zero-sized
//! types, still build and validate.

use quorvec::ule::{UnalignedLE, VarULE, ULE};

#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
struct Padded {
    none: [u8; 0],
    byte: bool,
    also_none: UnalignedLE<0>,
}

fn main() {
    assert_eq!(Padded::parse_bytes_to_slice(&[1, 0]).map(<[_]>::len), Ok(2));
    assert!(Padded::parse_bytes_to_slice(&[2]).is_err());
    assert_eq!(<[u8; 0]>::parse_bytes_to_slice(&[]).map(<[_]>::len), Ok(0));
    assert!(<[u8; 0]>::parse_bytes_to_slice(&[0]).is_err());
    assert!(<[UnalignedLE<0>]>::parse_bytes(&[]).is_ok());
}
