//! A file to feed to quorvec-expand: one derive of each kind, and one inside a function.
//! Only the items that use the macros change; comments and layout elsewhere stay as written.

use quorvec::ule::{AsULE, ULE, VarULE};

/// A fixed-size record.
#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
pub struct Reading {
    pub sensor: u8,
    pub millivolts: <u32 as AsULE>::ULE,
}

/// A record with a string tail.
#[derive(VarULE)]
#[repr(C, packed)]
pub struct Label {
    pub id: <u16 as AsULE>::ULE,
    pub text: str,
}

fn main() {
    // Items in function bodies, impl blocks and inline modules expand too.
    #[derive(Copy, Clone, ULE)]
    #[repr(transparent)]
    struct Flag(bool);

    let _ = Flag(true);
}
