// ULE among other derive names: the others stay on the item, in order.
#[derive(Debug, Clone, Copy, ULE, PartialEq, Eq)]
#[repr(C, packed)]
#[allow(dead_code)]
pub struct Middle {
    value: u8,
}

/// ULE last in the list.
#[derive(Clone, Copy, ULE)]
#[repr(C, packed)]
pub struct Last(u8);

#[derive(ULE)]
#[derive(Hash)]
#[repr(C, packed)]
pub struct Split(u8);
