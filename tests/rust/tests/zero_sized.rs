//! Zero-sized ULE structs are refused when their validator is built, and
//! zero-sized fields beside sized ones are not.

/// trybuild only runs `cargo build`, which reports errors found while
/// instantiating generic code, when a case is expected to pass; the cases
/// live apart from `tests/ui/*.rs`, which is checked without building.
#[test]
fn zero_sized_structs_fail_to_build() {
    let t = trybuild::TestCases::new();
    t.pass("tests/ui/zero_sized/zero_sized_beside_sized.rs");
    t.compile_fail("tests/ui/zero_sized/all_fields_zero_sized.rs");
}
