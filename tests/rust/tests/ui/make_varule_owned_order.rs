// The companion orders as the struct does by borrowing it back; owned fields
// (`String`, `Vec`, `Box`) cannot be borrowed back, so ordering must be skipped.
use quorvec::make_varule;

#[make_varule(OwnedULE)]
#[derive(PartialEq, Eq, PartialOrd, Ord)]
pub struct Owned {
    pub text: String,
}

fn main() {}
