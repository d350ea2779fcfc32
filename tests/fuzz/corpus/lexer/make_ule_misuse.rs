// How #[make_ule] refuses items: some errors replace the item, others stand
// between the item and the optional impls.
#[make_ule(GenericULE)]
struct Generic<'a> {
    a: &'a u8,
}

#[make_ule(UnknownULE)]
#[quorvec::skip_derive(ToOwned)]
struct Unknown {
    a: u8,
}

#[make_ule(UnionULE)]
union Union {
    a: u8,
}

#[make_ule(EmptyULE)]
#[quorvec::derive(Debug)]
#[derive(Debug)]
struct Empty;

#[make_ule(GapsULE)]
#[repr(u8)]
enum Gaps {
    A = 0,
    B = 2,
    C = 5,
}

#[make_ule(ComputedULE)]
#[repr(u8)]
enum Computed {
    A = 1 + 1,
}

fn still_here() {}
