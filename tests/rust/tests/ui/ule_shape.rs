use quorvec::ule::ULE;

#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
struct TypeParam<T: Copy + 'static> {
    a: T,
}

#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
struct LifetimeParam<'a> {
    a: &'a u8,
}

#[derive(Copy, Clone, ULE)]
#[repr(transparent)]
enum TransparentEnum {
    A(u8),
}

#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
struct Unit;

#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
struct EmptyBraces {}

#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
struct EmptyParens();

fn main() {}
