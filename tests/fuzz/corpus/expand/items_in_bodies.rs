// Items in function bodies, in methods of impl blocks and in blocks expand where they stand,
// indented like their line; uses that cannot be expanded are noted.
use quorvec::ule::ULE;

pub struct Reader;

impl Reader {
    /// Reads one record.
    pub fn read(&self, bytes: &[u8]) -> bool {
        #[derive(Copy, Clone, ULE)]
        #[repr(C, packed)]
        struct Record {
            tag: u8,
            len: [u8; 2],
        }

        Record::validate_bytes(bytes).is_ok()
    }
}

const _: () = {
    #[derive(ULE)]
    #[repr(transparent)]
    struct Checked(u8);
};

macro_rules! record {
    ($name:ident) => {
        #[derive(ULE)]
        #[repr(transparent)]
        struct $name(u8);
    };
}

#[cfg_attr(feature = "ule", derive(ULE))]
#[repr(transparent)]
pub struct Optional(u8);
