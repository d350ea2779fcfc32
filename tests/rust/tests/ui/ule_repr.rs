use quorvec::ule::ULE;

#[derive(Copy, Clone, ULE)]
struct NoRepr {
    a: u8,
}

#[derive(Copy, Clone, ULE)]
#[repr(C)]
struct OnlyC {
    a: u8,
}

#[derive(Copy, Clone, ULE)]
#[repr(packed)]
struct OnlyPacked {
    a: u8,
}

#[derive(Copy, Clone, ULE)]
#[repr(C, packed(1))]
struct PackedWithArgument {
    a: u8,
}

#[derive(Copy, Clone, ULE)]
#[repr(u8)]
enum ByteEnum {
    A = 0,
}

fn main() {}
