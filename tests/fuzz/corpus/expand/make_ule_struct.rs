// #[make_ule] on a struct with named fields, with every optional impl.
use quorvec::make_ule;

/// A calendar date.
#[make_ule(DateULE)]
#[quorvec::derive(Debug, Hash)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Date {
    pub year: u16,
    pub month: u8,
    day: u8,
}
