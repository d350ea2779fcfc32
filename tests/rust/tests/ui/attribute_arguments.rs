use quorvec::{make_ule, make_varule};

#[make_varule]
struct Missing<'a> {
    s: &'a str,
}

#[make_ule()]
struct Empty {
    a: u8,
}

#[make_ule(struct)]
struct Keyword {
    a: u8,
}

#[make_ule(_)]
struct Underscore {
    a: u8,
}

#[make_ule("FooULE")]
struct Literal {
    a: u8,
}

#[make_ule(::FooULE)]
struct LeadingColons {
    a: u8,
}

#[make_ule((FooULE))]
struct Group {
    a: u8,
}

#[make_ule(FooULE, Other)]
struct TwoNames {
    a: u8,
}

#[make_varule(a::B)]
struct PathName<'a> {
    s: &'a str,
}

fn main() {}
