//! Compile-fail snapshots: every diagnostic the macros emit, at the position rustc shows.

#[test]
fn ui() {
    let t = trybuild::TestCases::new();
    t.compile_fail("tests/ui/*.rs");
}
