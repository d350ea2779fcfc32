// What the generated code needs from the field types, and the errors rustc
// gives when they lack it.
use quorvec::make_varule;

// Slices are read in place, so their elements must have alignment 1: `[u16]`
// is no `VarULE` (`QuorVec<'a, u16>` stores unaligned numbers instead).
#[make_varule(WideNumbersULE)]
#[quorvec::skip_derive(Ord)]
pub struct WideNumbers {
    pub values: Vec<u16>,
}

#[make_varule(BoxedNumbersULE)]
#[quorvec::skip_derive(Ord)]
pub struct BoxedNumbers {
    pub values: Box<[u32]>,
}

fn main() {}
