// Field types that are not unaligned: rustc reports them on the generated code,
// with a note that names what to write instead.
use quorvec::ule::ULE;

#[derive(Copy, Clone)]
pub struct Date {
    pub year: u16,
}

#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
pub struct Record {
    pub id: u32,
    pub initial: char,
    pub date: Date,
}

fn main() {}
