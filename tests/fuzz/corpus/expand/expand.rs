//! A file to feed to quorvec-expand: one derive of each kind.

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

fn main() {}
