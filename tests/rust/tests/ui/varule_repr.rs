use quorvec::ule::VarULE;

#[derive(VarULE)]
#[repr(C)]
struct OnlyC {
    a: u8,
    rest: str,
}

#[derive(VarULE)]
#[repr(packed)]
struct OnlyPacked {
    rest: [u8],
}

#[derive(VarULE)]
#[repr(u8)]
enum ByteEnum {
    A = 0,
}

fn main() {}
