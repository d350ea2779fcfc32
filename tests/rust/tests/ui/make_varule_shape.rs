use std::borrow::Cow;

use quorvec::make_varule;

#[make_varule(EnumULE)]
#[quorvec::derive(Debug)]
enum Enum {
    A(String),
}

#[make_varule(UnionULE)]
union Union {
    a: u8,
}

#[make_varule(UnitULE)]
struct Unit;

#[make_varule(BracesULE)]
struct Braces {}

#[make_varule(ParensULE)]
struct Parens();

// Tuple fields keep their positions, so the unsized ones must come last.
#[make_varule(FirstULE)]
struct First<'a>(Cow<'a, str>, u32);

#[make_varule(MiddleULE)]
struct Middle<'a>(u8, &'a str, u8, String);

// Borrowing fields need a lifetime to borrow for; the rest is still generated.
#[make_varule(StaticULE)]
#[quorvec::skip_derive(Ord)]
struct Static {
    id: u32,
    name: Cow<'static, str>,
}

fn main() {}
