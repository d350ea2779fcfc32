// Enums that #[make_ule] refuses; each stays in the program, followed by the error.
use quorvec::make_ule;

#[make_ule(CReprULE)]
#[quorvec::skip_derive(QuorMapKV)]
#[repr(C)]
enum CRepr {
    A = 0,
}

#[make_ule(NoVariantsULE)]
#[quorvec::skip_derive(QuorMapKV)]
#[repr(u8)]
enum NoVariants {}

#[make_ule(WithDataULE)]
#[quorvec::skip_derive(QuorMapKV)]
#[repr(u8)]
enum WithData {
    A = 0,
    B(u8) = 1,
}

#[make_ule(ImplicitULE)]
#[quorvec::skip_derive(QuorMapKV)]
#[repr(u8)]
enum Implicit {
    A = 0,
    B,
}

const ONE: u8 = 1;

#[make_ule(ConstantULE)]
#[quorvec::skip_derive(QuorMapKV)]
#[repr(u8)]
enum Constant {
    A = ONE,
}

#[make_ule(ComputedULE)]
#[quorvec::skip_derive(QuorMapKV)]
#[repr(u8)]
enum Computed {
    A = 1 + 1,
}

#[make_ule(TooLargeULE)]
#[quorvec::skip_derive(QuorMapKV)]
#[repr(u8)]
enum TooLarge {
    A = 255,
    B = 256,
}

#[make_ule(GapsULE)]
#[quorvec::skip_derive(QuorMapKV)]
#[repr(u8)]
enum Gaps {
    A = 0,
    B = 2,
    C = 5,
}

fn main() {}
