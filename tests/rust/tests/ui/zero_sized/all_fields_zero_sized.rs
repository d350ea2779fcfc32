use quorvec::make_ule;
use quorvec::ule::{UnalignedLE, ULE};

#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
struct Empty {
    a: [u8; 0],
}

#[make_ule(NothingULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
struct Nothing {
    a: [bool; 0],
}

/// Zero-sized itself, inside a struct that is not: validating `Outer` runs its validator.
#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
struct Inner {
    a: UnalignedLE<0>,
}

#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
struct Outer {
    inner: Inner,
    b: u8,
}

fn main() {
    let _ = Empty::parse_bytes_to_slice(&[]);
    let _ = NothingULE::parse_bytes_to_slice(&[]);
    let _ = Outer::parse_bytes_to_slice(&[1]);
}
