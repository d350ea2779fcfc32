use quorvec::ule::VarULE;

#[derive(VarULE)]
#[repr(C, packed)]
struct LifetimeParam<'a> {
    a: &'a u8,
    rest: str,
}

#[derive(VarULE)]
#[repr(C, packed)]
struct ConstParam<const N: usize> {
    rest: [u8],
}

#[derive(VarULE)]
#[repr(transparent)]
enum TransparentEnum {
    A(u8),
}

#[derive(VarULE)]
#[repr(C, packed)]
struct EmptyBraces {}

#[derive(VarULE)]
#[repr(C, packed)]
struct Unit;

fn main() {}
