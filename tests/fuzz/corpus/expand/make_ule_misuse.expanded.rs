// How #[make_ule] refuses items: some errors replace the item, others stand
// between the item and the optional impls.
::core::compile_error! { "#[make_ule] must be applied to a struct without any generics" }

::core::compile_error! { "Found unknown derive attribute for #[make_ule]: #[quorvec::skip_derive(ToOwned)]" }

::core::compile_error! { "#[make_ule] must be applied to a struct" }

#[derive(Debug)]
struct Empty;

::core::compile_error! { "#[make_ule] must be applied to a non-empty struct" }

impl core::fmt::Debug for EmptyULE {
    fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {
        let this = <Empty as quorvec::ule::AsULE>::from_unaligned(*self);
        <Empty as core::fmt::Debug>::fmt(&this, f)
    }
}

impl<'a> quorvec::maps::QuorMapKV<'a> for Empty {
    type Container = quorvec::QuorVec<'a, Empty>;
    type Slice = quorvec::QuorSlice<Empty>;
    type GetType = EmptyULE;
    type OwnedType = Empty;
}

#[repr(u8)]
enum Gaps {
    A = 0,
    B = 2,
    C = 5,
}

::core::compile_error! { "#[make_ule] must be applied to enums with discriminants filling the range from a minimum to a maximum; could not find [1, 3, 4]" }

impl<'a> quorvec::maps::QuorMapKV<'a> for Gaps {
    type Container = quorvec::QuorVec<'a, Gaps>;
    type Slice = quorvec::QuorSlice<Gaps>;
    type GetType = GapsULE;
    type OwnedType = Gaps;
}

#[repr(u8)]
enum Computed {
    A = 1 + 1,
}

::core::compile_error! { "#[make_ule] must be applied to enums with explicit integer discriminants" }

impl<'a> quorvec::maps::QuorMapKV<'a> for Computed {
    type Container = quorvec::QuorVec<'a, Computed>;
    type Slice = quorvec::QuorSlice<Computed>;
    type GetType = ComputedULE;
    type OwnedType = Computed;
}

fn still_here() {}
