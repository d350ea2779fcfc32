// A field type that is not unaligned is reported where it was written, also when the
// struct comes out of `macro_rules!` and the type arrives inside an invisible group.
use quorvec::ule::ULE;

macro_rules! record {
    ($name:ident, $t:ty) => {
        #[derive(Copy, Clone, ULE)]
        #[repr(C, packed)]
        pub struct $name {
            pub kind: u8,
            pub value: $t,
        }
    };
}

record!(Good, u8);
record!(Bad, u32);

fn main() {}
