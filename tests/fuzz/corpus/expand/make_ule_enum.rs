// #[make_ule] on a one-byte enum whose discriminants fill 0x10..=0x12, with every optional impl.
#[make_ule(LevelULE)]
#[quorvec::derive(Debug)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
pub enum Level {
    Low = 0x10,
    High = 0x12,
    Mid = 0x11,
}

// Without the ordering of the companion and without the map impl.
#[make_ule(FlagULE)]
#[quorvec::skip_derive(Ord, QuorMapKV)]
#[derive(Copy, Clone)]
#[repr(u8)]
enum Flag {
    Off = 0,
    On = 1,
}
