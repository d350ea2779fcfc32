// Variants that rustc removes by #[cfg] after #[make_ule] has counted them: their bytes would
// stay valid, so each is an error at its first attribute that holds a cfg.
use quorvec::make_ule;

#[make_ule(RemovedULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
enum Removed {
    A = 0,
    #[cfg(any())]
    B = 1,
    C = 2,
}

#[make_ule(RemovedByCfgAttrULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
enum RemovedByCfgAttr {
    /// At the start of the range.
    #[cfg_attr(all(), cfg(any()))]
    A = 0,
    B = 1,
}

fn main() {}
