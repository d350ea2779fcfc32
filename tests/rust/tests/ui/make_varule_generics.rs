use quorvec::make_varule;

#[make_varule(TypeParamULE)]
struct TypeParam<T> {
    s: String,
    t: T,
}

#[make_varule(ConstParamULE)]
struct ConstParam<const N: usize> {
    s: String,
}

#[make_varule(TwoLifetimesULE)]
struct TwoLifetimes<'a, 'b> {
    a: &'a str,
    b: &'b str,
}

#[make_varule(BoundedULE)]
struct Bounded<'a: 'static> {
    s: &'a str,
}

#[make_varule(EmptyBoundULE)]
struct EmptyBound<'a:> {
    s: &'a str,
}

fn main() {}
