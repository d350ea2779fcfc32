// #[make_varule] on a struct with one unsized field: the companion stores it in place.
use std::borrow::Cow;

use quorvec::make_varule;

/// A label with an id.
#[make_varule(LabelULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Label<'a> {
    pub id: u32,
    pub text: Cow<'a, str>,
}
