// #[make_ule] on a tuple struct, with every optional impl.
#[quorvec::make_ule(ReadingULE)]
#[quorvec::derive(Hash, Debug)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub(crate) struct Reading(pub u32, char);
