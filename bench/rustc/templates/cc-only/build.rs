//! Does nothing: only the cost of compiling `cc` is measured.

fn main() {}
