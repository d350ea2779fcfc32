use quorvec::{make_ule, make_varule};

#[make_ule(FooULE)]
fn not_an_item() {}

// The item is parsed first: only its error is reported.
#[make_varule(struct)]
impl Missing {}

fn main() {}
