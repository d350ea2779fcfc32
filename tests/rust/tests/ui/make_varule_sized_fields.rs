// A sized field is copied out of `&self` into its unaligned form, so its type
// must be `Copy` and `AsULE`.
use quorvec::make_varule;

pub struct Name(pub String);

#[make_varule(LabelULE)]
#[quorvec::skip_derive(Ord)]
pub struct Label<'a> {
    pub name: Name,
    pub text: &'a str,
}

fn main() {}
