// Misused arguments of #[make_ule(...)] and an item it cannot take.
#[make_ule]
#[derive(Copy, Clone)]
struct NoName {
    a: u8,
}

#[make_ule(A, B)]
#[derive(Copy, Clone)]
struct TwoNames {
    a: u8,
}

#[make_ule(struct)]
#[derive(Copy, Clone)]
struct KeywordName {
    a: u8,
}

#[quorvec::make_ule(FooULE)]
fn f() {}
