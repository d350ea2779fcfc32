// Path-qualified derive names, with and without a leading `::`.
#[derive(quorvec::ule::ULE)]
#[repr(C, packed)]
struct First {
    a: u8,
}

#[derive(Debug, ::quorvec::ule::ULE)]
#[repr(C, packed)]
struct Second {
    b: [u8; 2],
}
