// Structs that #[make_ule] refuses.
use quorvec::make_ule;

// The error replaces the item; generics are checked before the helper attributes.
#[make_ule(GenericULE)]
#[quorvec::other]
struct Generic<'a> {
    a: &'a u8,
}

#[make_ule(UnionULE)]
union Union {
    a: u8,
}

// The struct stays, followed by the error.
#[make_ule(UnitULE)]
#[quorvec::skip_derive(QuorMapKV)]
struct Unit;

// The optional impls stay too, and name a companion that was never made.
#[make_ule(EmptyULE)]
#[quorvec::derive(Debug)]
#[derive(Debug)]
struct Empty {}

fn main() {
    let _ = Unit;
    let _ = Empty {};
}
