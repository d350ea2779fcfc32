// The four ways derive(ULE) refuses an item; each error points where it is reported.
#[derive(ULE)]
struct NoRepr {
    a: u8,
}

#[derive(ULE)]
#[repr(C, packed)]
struct Generic<T> {
    a: T,
}

#[derive(ULE)]
#[repr(C, packed)]
enum NotAStruct {
    A,
}

#[derive(ULE)]
#[repr(C, packed)]
struct Empty {}

fn still_here() {}
