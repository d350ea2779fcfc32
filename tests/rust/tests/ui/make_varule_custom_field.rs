// A `#[quorvec::varule(X)]` field is encoded into and borrowed back from `X`
// through impls that `#[make_varule(X)]` on the field's type would provide.
use quorvec::make_varule;
use quorvec::ule::VarULE;

pub struct Title<'a>(pub &'a str);

#[derive(VarULE)]
#[repr(transparent)]
pub struct TitleULE {
    pub text: str,
}

#[make_varule(BookULE)]
#[quorvec::skip_derive(Ord)]
pub struct Book<'a> {
    pub year: u16,
    #[quorvec::varule(TitleULE)]
    pub title: Title<'a>,
}

fn main() {}
