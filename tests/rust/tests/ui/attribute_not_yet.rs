#[quorvec::make_varule(BarULE)]
struct Bar<'a> {
    s: &'a str,
}

fn main() {}
