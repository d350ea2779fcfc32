use quorvec::make_varule;

#[make_varule(UnknownULE)]
#[quorvec::other]
struct Unknown<'a> {
    s: &'a str,
}

#[make_varule(CloneULE)]
#[quorvec::derive(Debug, Clone)]
struct DeriveClone<'a> {
    s: &'a str,
}

#[make_varule(SkipULE)]
#[quorvec::skip_derive(Ord, Eq)]
struct SkipEq<'a> {
    s: &'a str,
}

#[make_varule(ListULE)]
#[quorvec::skip_derive(Ord, 3)]
struct NotAList<'a> {
    s: &'a str,
}

#[make_varule(ValueULE)]
#[quorvec::derive = "Debug"]
struct NameValue<'a> {
    s: &'a str,
}

#[make_varule(FormatsULE)]
#[quorvec::format(quorvec::vecs::Index16)]
#[quorvec::format(quorvec::vecs::Index32)]
struct TwoFormats<'a> {
    a: &'a str,
    b: &'a str,
}

#[make_varule(BareFormatULE)]
#[quorvec::format]
struct BareFormat<'a> {
    a: &'a str,
    b: &'a str,
}

#[make_varule(NotAFormatULE)]
#[quorvec::format(quorvec::vecs:Index32)]
struct NotAFormat<'a> {
    a: &'a str,
    b: &'a str,
}

#[make_varule(TwoVarulesULE)]
struct TwoVarules<'a> {
    #[quorvec::varule(AULE, BULE)]
    a: &'a str,
}

#[make_varule(FieldAttrULE)]
struct FieldAttr<'a> {
    a: &'a str,
    #[quorvec::skip_derive(Ord)]
    b: &'a str,
}

#[make_varule(VaruleListULE)]
struct VaruleList<'a> {
    #[quorvec::varule = "AULE"]
    a: &'a str,
}

fn main() {}
