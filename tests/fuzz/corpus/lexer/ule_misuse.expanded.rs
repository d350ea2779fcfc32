// The four ways derive(ULE) refuses an item; each error points where it is reported.
struct NoRepr {
    a: u8,
}

::core::compile_error! { "derive(ULE) must be applied to a #[repr(C, packed)] or #[repr(transparent)] type" }

#[repr(C, packed)]
struct Generic<T> {
    a: T,
}

::core::compile_error! { "derive(ULE) must be applied to a struct without any generics" }

#[repr(C, packed)]
enum NotAStruct {
    A,
}

::core::compile_error! { "derive(ULE) must be applied to a struct" }

#[repr(C, packed)]
struct Empty {}

::core::compile_error! { "derive(ULE) must be applied to a non-empty struct" }

fn still_here() {}
