// derive(ULE) on a packed tuple struct.
#[derive(ULE)]
#[repr(C, packed)]
struct PairULE(u8, [u8; 3]);
