// A struct without an unsized field: the last field's reason is reported.
use quorvec::make_varule;

#[make_varule(NumbersULE)]
struct Numbers {
    a: u32,
    b: u8,
}

#[make_varule(QualifiedULE)]
struct Qualified {
    a: u32,
    s: std::borrow::Cow<'static, str>,
}

#[make_varule(FnULE)]
struct Callback {
    f: Fn(u8),
}

#[make_varule(ArrayULE)]
struct Array {
    /// Four bytes.
    bytes: [u8; 4],
}

#[make_varule(FormatULE)]
struct Format<'a> {
    v: VarQuorVec<'a, str, Index32>,
}

#[make_varule(CowNoLifetimeULE)]
struct CowNoLifetime {
    c: Cow<str>,
}

#[make_varule(BoxedULE)]
struct Boxed {
    b: Box<Vec<u8>>,
}

#[make_varule(BoxedTupleULE)]
struct BoxedTuple {
    b: Box<(u8, u8)>,
}

#[make_varule(RefArrayULE)]
struct RefArray<'a> {
    #[quorvec::varule(BytesULE)]
    r: &'a [u8; 4],
}

#[make_varule(CowPathULE)]
struct CowPath<'a> {
    c: Cow<'a, String>,
}

fn main() {}
