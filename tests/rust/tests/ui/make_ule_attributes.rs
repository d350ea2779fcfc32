// Misused helper attributes under #[make_ule]: each error replaces the item.
use quorvec::make_ule;

#[make_ule(ListULE)]
#[quorvec::derive(Debug, 3)]
struct List {
    a: u8,
}

#[make_ule(SkipListULE)]
#[quorvec::skip_derive = "Ord"]
struct SkipList {
    a: u8,
}

#[make_ule(FormatListULE)]
#[quorvec::format]
struct FormatList {
    a: u8,
}

#[make_ule(TwoFormatsULE)]
#[quorvec::format(A)]
#[quorvec::format(B)]
struct TwoFormats {
    a: u8,
}

#[make_ule(OtherULE)]
#[quorvec::other]
struct Other {
    a: u8,
}

#[make_ule(CloneULE)]
#[quorvec::derive(Debug, Clone)]
struct DeriveClone {
    a: u8,
}

#[make_ule(SkipFromULE)]
#[quorvec::skip_derive(From)]
struct SkipFrom {
    a: u8,
}

#[make_ule(FormatULE)]
#[quorvec::format(quorvec::vecs::Index16)]
struct Format {
    a: u8,
}

#[make_ule(SerializeULE)]
#[quorvec::derive(Serialize)]
struct Serialize {
    a: u8,
}

fn main() {}
