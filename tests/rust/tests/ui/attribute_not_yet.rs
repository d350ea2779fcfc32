#[quorvec::make_ule(FooULE)]
struct Foo {
    a: u8,
}

#[quorvec::make_varule(BarULE)]
struct Bar<'a> {
    s: &'a str,
}

fn main() {}
