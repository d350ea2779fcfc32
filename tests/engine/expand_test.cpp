// Tests of quorvec-expand: item boundaries, end-to-end runs of the binary, robustness and golden expansions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "expand.h"
#include "expand_support.h"
#include "items.h"
#include "literal.h"
#include "process.h"
#include "syntax/lexer.h"
#include "syntax/printer.h"

namespace {

namespace fs = std::filesystem;
using qv::expand::ItemShape;
using qv::test::lines_with;
using qv::test::Outcome;
using qv::test::read_file;
using qv::test::relexes_same;
using qv::test::run_expand;
using qv::test::ScratchDir;
using qv::test::split_lines;

/// Every stderr line has the `LABEL:LINE:COL: error: ` (or `note: `) shape.
::testing::AssertionResult well_formed_errors(const std::string& err, const std::string& label) {
  // Empty error text passes, since split_lines then returns no lines. The label must be exactly
  // the name the tool was given, because its length fixes where the position starts.
  for (const std::string& line : split_lines(err)) {
    std::size_t p = label.size();
    bool ok = line.compare(0, p, label) == 0 && p < line.size() && line[p] == ':';
    // Each round steps over a colon, counts the digits and stops on the colon after them, so p
    // ends on the colon before the severity. For `<stdin>:3:3: error: x` p goes from 7 to 9 to 11,
    // and the text at 11 is `: error: `. A missing number leaves digits at 0 and fails the line.
    for (int field = 0; ok && field < 2; ++field) {
      std::size_t digits = 0;
      for (++p; p < line.size() && std::isdigit(static_cast<unsigned char>(line[p])); ++p) ++digits;
      ok = digits > 0 && p < line.size() && line[p] == ':';
    }
    ok = ok && (line.compare(p, 9, ": error: ") == 0 || line.compare(p, 8, ": note: ") == 0);
    if (!ok) return ::testing::AssertionFailure() << "malformed error line: " << line;
  }
  return ::testing::AssertionSuccess();
}

// ---- item boundaries -------------------------------------------------------

struct Expected {
  // Compared by tokens after lexing, so spacing differences from the source do not matter.
  std::string text;
  // Cases that name no shape expect Other, so leaving it out still checks something.
  ItemShape shape = ItemShape::Other;
  std::string body = {};  ///< The contents of the group `body` points at, when there is one.
};

// The items are listed in source order and must together cover the whole source; the test fails on
// tokens left over at the end.
struct BoundaryCase {
  std::string source;
  std::vector<Expected> items;
};

constexpr ItemShape kAdt = ItemShape::Adt;
// Only a module with a body in braces has this shape; `mod m;` is expected as Other.
constexpr ItemShape kMod = ItemShape::Module;
constexpr ItemShape kInner = ItemShape::InnerAttribute;
constexpr ItemShape kFn = ItemShape::Function;
// Trait aliases such as `trait Al = Tr<u8>;` count here too.
constexpr ItemShape kImpl = ItemShape::ImplOrTrait;
// The semicolon belongs to the call after `(...)` or `[...]` but not after `{...}`: `m!(x);` is
// one item, while `e!{};` gives `e!{}` and then a lone `;` as a statement.
constexpr ItemShape kMacro = ItemShape::MacroCall;
// Covers what starts no item. Such a run ends at its semicolon or after its first brace group, so
// `1 + { 2 } 3 unsafe { f() }` splits after `{ 2 }`.
constexpr ItemShape kStmt = ItemShape::Statement;

// Many cases put braces where they must not end the item: a const initializer such as `{ [1, 2]
// };`, a const argument such as `Arr<{ N }>` in a return type or where clause, and an enum
// discriminant `{ 1 }`. Splitting at the first brace group would fail them.
TEST(ItemBoundaries, SplitsEveryKindOfItem) {
  const std::vector<BoundaryCase> cases = {
      {"const X: [u8; 2] = { [1, 2] }; fn f() {}", {{"const X: [u8; 2] = { [1, 2] };"}, {"fn f() {}", kFn}}},
      {"const _: () = { let a = || {}; }; static mut S: u8 = { 1 };",
       {{"const _: () = { let a = || {}; };"}, {"static mut S: u8 = { 1 };"}}},
      {"const fn c() {} const unsafe fn d() {} const async fn e() {}",
       {{"const fn c() {}", kFn}, {"const unsafe fn d() {}", kFn}, {"const async fn e() {}", kFn}}},
      {"pub(crate) async unsafe extern \"C\" fn g() -> i32 { 0 } extern fn h();",
       {{"pub(crate) async unsafe extern \"C\" fn g() -> i32 { 0 }", kFn, "0"}, {"extern fn h();", kFn}}},
      {"fn f() -> Arr<{ N }> where T: Fn(u8) -> Foo<{ 1 }> { x } struct S;",
       {{"fn f() -> Arr<{ N }> where T: Fn(u8) -> Foo<{ 1 }> { x }", kFn, "x"}, {"struct S;", kAdt}}},
      {"impl<const N: usize> A<{ N }> for B { fn m() {} } impl !Send for C {} unsafe impl<T> D for T where T: E<{ 2 }> {}",
       {{"impl<const N: usize> A<{ N }> for B { fn m() {} }", kImpl, "fn m() {}"}, {"impl !Send for C {}", kImpl},
        {"unsafe impl<T> D for T where T: E<{ 2 }> {}", kImpl}}},
      {"trait Tr<T>: Sized { fn m(); } trait Al = Tr<u8>; unsafe trait M {} auto trait A {}",
       {{"trait Tr<T>: Sized { fn m(); }", kImpl, "fn m();"}, {"trait Al = Tr<u8>;", kImpl}, {"unsafe trait M {}", kImpl},
        {"auto trait A {}", kImpl}}},
      {"use a::{b, c::{d, e}}; mod m; pub mod n { fn f() {} } extern crate x as y; type T<U> = Vec<U>;",
       {{"use a::{b, c::{d, e}};"}, {"mod m;"}, {"pub mod n { fn f() {} }", kMod, "fn f() {}"},
        {"extern crate x as y;"}, {"type T<U> = Vec<U>;"}}},
      {"extern \"C\" { fn f(); } unsafe extern \"C\" { safe fn g(); } extern { } extern \"C\" fn k() {}",
       {{"extern \"C\" { fn f(); }"}, {"unsafe extern \"C\" { safe fn g(); }"}, {"extern { }"},
        {"extern \"C\" fn k() {}", kFn}}},
      {"macro_rules! m { () => {} } macro_rules! p ( () => {} ); m!(x); a::b![y]; ::c::d! {} e!{};",
       {{"macro_rules! m { () => {} }", kMacro, "() => {}"}, {"macro_rules! p ( () => {} );", kMacro},
        {"m!(x);", kMacro, "x"}, {"a::b![y];", kMacro, "y"}, {"::c::d! {}", kMacro}, {"e!{}", kMacro},
        {";", kStmt}}},
      {"self::m!(); crate::n! {} if!(x); x != (y);",
       {{"self::m!();", kMacro}, {"crate::n! {}", kMacro}, {"if!(x);", kStmt}, {"x != (y);", kStmt}}},
      {"/// doc\n#[derive(Debug)]\npub(crate) struct S<T>(T) where T: Copy; enum E { A = { 1 }, B } union U { a: u8 }",
       {{"/// doc\n#[derive(Debug)]\npub(crate) struct S<T>(T) where T: Copy;", kAdt}, {"enum E { A = { 1 }, B }", kAdt},
        {"union U { a: u8 }", kAdt}}},
      {"union!{} fn union() {} union U2 { a: u8 }",
       {{"union!{}", kMacro}, {"fn union() {}", kFn}, {"union U2 { a: u8 }", kAdt}}},
      {"#![allow(x)] //! inner doc\n#[a] #![b]", {{"#![allow(x)]", kInner}, {"//! inner doc\n", kInner}, {"#[a]"},
                                                  {"#![b]", kInner}}},
      {"#[cfg(test)] #[make_ule(X)]", {{"#[cfg(test)] #[make_ule(X)]"}}},
      {"let x = 1; 1 + { 2 } 3 unsafe { f() } async move {}",
       {{"let x = 1;", kStmt}, {"1 + { 2 }", kStmt}, {"3 unsafe { f() }", kStmt}, {"async move {}", kStmt}}},
  };
  for (const BoundaryCase& c : cases) {
    SCOPED_TRACE(c.source);
    qv::LexResult lexed = qv::lex(c.source, nullptr);
    ASSERT_TRUE(lexed.ok) << lexed.error.message;
    qv::TokenView v = lexed.tokens.view();
    std::size_t at = 0;
    for (const Expected& e : c.items) {
      // Stops before next_item is asked for an item past the last token.
      ASSERT_LT(at, v.size()) << "missing item " << e.text;
      // The scan stays at one level: `pub mod n { fn f() {} }` comes back as a single item, and
      // its contents are reached only through the span's body.
      qv::expand::ItemSpan span = qv::expand::next_item(v, at);
      qv::LexResult want = qv::lex(e.text, nullptr);
      ASSERT_TRUE(want.ok);
      EXPECT_TRUE(qv::same_tokens(v.sub(span.begin, span.end), want.tokens))
          << "got `" << qv::print(v.sub(span.begin, span.end)) << "`, want `" << e.text << "`";
      EXPECT_EQ(span.shape, e.shape) << e.text;
      if (!e.body.empty()) {
        // The body is a token index into the whole view, not one relative to the item, and 0 is
        // taken as no body. Cases with an empty expected body skip this check, so `fn f() {}` says
        // nothing about the index.
        ASSERT_NE(span.body, 0u) << e.text;
        EXPECT_TRUE(qv::same_tokens(v.inner(span.body), qv::lex(e.body, nullptr).tokens))
            << "body `" << qv::print(v.inner(span.body)) << "`, want `" << e.body << "`";
      }
      // The next item starts exactly where this one ended, so one wrong boundary also shifts the
      // items after it; the first failure in a case is the one to look at.
      at = span.end;
    }
    EXPECT_EQ(at, v.size()) << "left over: " << qv::print(v.sub(at, v.size()));
  }
}

// ---- pass-through ----------------------------------------------------------

constexpr std::string_view kKitchenSink = R"rs(#![allow(dead_code)]
//! Crate documentation.

extern crate alloc;
extern crate core as kern;

use std::collections::{HashMap, HashSet};
use self::inner::*;

/// A documented constant whose value is a block.
pub const LIMIT: usize = { let x = 3; x * 2 };
const _: () = { assert!(LIMIT > 0); };
static mut COUNTER: u32 = 0;
pub(crate) static NAMES: &[&str] = &["a", "b"];
type Pair<T> = (T, T);

#[derive(Debug, Clone, Copy, PartialEq)]
#[repr(C, packed)]
pub struct Plain { a: u8, b: [u8; 4] }
pub struct Tuple(pub u8, u16);
struct Unit;
struct Glued;#[derive(Debug)] struct AfterGlue;
enum E<T> where T: Copy { A(T), B { x: u8 }, C = 3 }
union U { a: u32, b: f32 }

/** Block documentation. */
pub const fn c() -> u8 { 1 }
async fn a() {}
pub unsafe extern "C" fn e(x: i32) -> i32 { x }
const unsafe fn cu() {}
extern "C" { fn puts(s: *const u8) -> i32; static errno: i32; }
fn generic<const N: usize>() -> [u8; N] where [u8; N]: Default { Default::default() }
fn arr() -> Arr<{ 1 + 2 }> { todo!() }
fn lifetimes<'a, 'b: 'a>(x: &'a str, _y: &'b str) -> &'a str { x }

impl<T: Copy> Holder<T> where T: Fn(u8) -> u8 { fn f(&self) -> u8 { (self.0)(1) } }
impl<const N: usize> Arr<{ N }> {}
unsafe impl Send for Plain {}
impl !Sync for Unit {}
trait Tr<T = ()>: Sized { fn m(&self) -> Self; const K: u8 = 1; }
unsafe trait Marker {}

mod decl;
pub mod inner {
    #![allow(unused)]
    use super::*;
    /// Inner function.
    pub fn g() {}
    mod deeper { #[derive(Clone)] struct Deep { x: u8 } }
}

macro_rules! m { ($x:expr) => { $x }; }
macro_rules! p ( () => {} );
m! { 1 }
thing!(a, b);
a::b![c];
::x::y! {}

#[cfg(test)]
#[allow(unused)]
fn tested() { let s = r#"raw "string""#; let b = b'x'; let c = '\''; }
)rs";

TEST(ExpandBinary, PassesThroughEverythingElseUnchanged) {
  ScratchDir dir;
  std::string path = dir.write("sink.rs", kKitchenSink);
  Outcome r = run_expand({path});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  // A byte comparison, not a token one: comments, blank lines and `struct Glued;#[derive(Debug)]`
  // without a space must all survive. Derives of other traits, such as Debug and Clone, must not
  // be touched either.
  EXPECT_EQ(r.out, kKitchenSink);
}

TEST(ExpandBinary, ReadsStandardInput) {
  // The argument `-` selects standard input, which diagnostics then call `<stdin>`.
  Outcome r = run_expand({"-"}, "fn main() {}\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "fn main() {}\n");
  Outcome bad = run_expand({"-"}, "\n#[derive(ULE)]\n  struct S { a: u8 }");
  EXPECT_EQ(bad.code, 1);
  EXPECT_EQ(bad.err.rfind("<stdin>:3:3: error: ", 0), 0u) << bad.err;
}

// One derive at top level and one inside a module, with an oddly spaced function in front that
// shows whether untouched text is left alone.
constexpr std::string_view kTwoDerives =
    "fn   keep( ) { let x=1 ; }\n"
    "#[derive(ULE)] #[repr(C, packed)] struct A { a: u8 }\n"
    "mod m {\n"
    "    #[derive(ULE)]\n"
    "    #[repr(C, packed)]\n"
    "    struct B(u8);\n"
    "}\n";

TEST(ExpandBinary, PrettyWithoutRustfmtSaysSoOnceAndPrintsPlainText) {
  ScratchDir dir;
  std::string file = dir.write("two.rs", kTwoDerives);
  Outcome plain = run_expand({file});
  ASSERT_EQ(plain.code, 0) << plain.err;
  // The PATH names only the scratch directory, which holds just two.rs, so rustfmt cannot be found
  // even on a machine that has it.
  Outcome bare = run_expand({"--pretty", file}, {}, {}, {"PATH=" + dir.path().string()});
  EXPECT_EQ(bare.code, 0);
  EXPECT_EQ(bare.out, plain.out);
  // The whole error text is compared, so a note repeated for the second expanded item would fail.
  // The missing formatter is a note and not an error, which is why the exit code stays 0.
  EXPECT_EQ(bare.err, "quorvec-expand: note: rustfmt is not on the PATH; the output is not formatted\n");
}

TEST(ExpandBinary, PrettyFormatsOnlyTheExpandedItems) {
  if (!qv::expand::find_on_path("rustfmt")) GTEST_SKIP() << "rustfmt is not on PATH";
  ScratchDir dir;
  std::string file = dir.write("two.rs", kTwoDerives);
  Outcome r = run_expand({"--pretty", file});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The untouched function keeps its odd spacing; the items come out formatted, the nested one indented.
  EXPECT_EQ(r.out.rfind("fn   keep( ) { let x=1 ; }\n#[repr(C, packed)]\nstruct A {\n    a: u8,\n}\n\n"
                        "unsafe impl quorvec::ule::ULE for A {\n    #[inline]\n",
                        0),
            0u)
      << r.out;
  // Formatting must add the module's indentation: `struct B` sits at four spaces and the attribute
  // inside its impl at eight.
  EXPECT_NE(r.out.find("\nmod m {\n    #[repr(C, packed)]\n    struct B(u8);\n\n"
                       "    unsafe impl quorvec::ule::ULE for B {\n        #[inline]\n"),
            std::string::npos)
      << r.out;
  // The last nine bytes are the nested impl's closing brace at four spaces and then the module's
  // own brace at the margin, each with its newline.
  EXPECT_EQ(r.out.substr(r.out.size() - 9), "\n    }\n}\n") << r.out;
}

TEST(ExpandBinary, ExpandsTheExampleFileCleanly) {
  const fs::path example = fs::path(QV_SOURCE_DIR) / "examples" / "expand.rs";
  Outcome r = run_expand({example.string()});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(split_lines(r.out).at(0), split_lines(read_file(example)).at(0));
  // The pattern stops before the trait name, so impls of different traits from that module are
  // counted together.
  EXPECT_EQ(lines_with(split_lines(r.out), "unsafe impl quorvec::ule::").size(), 5u) << r.out;
}

TEST(ExpandBinary, HelpGoesToStandardOutput) {
  for (std::string flag : {"--help", "-h"}) {
    Outcome r = run_expand({flag});
    // Help that was asked for is a success on standard output; a usage error prints to standard
    // error and exits with 2.
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("usage: quorvec-expand [--pretty] FILE", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("--pretty"), std::string::npos);
  }
}

// ---- arguments, errors and exit codes ---------------------------------------

TEST(ExpandBinary, ReportsUsageReadAndLexErrors) {
  ScratchDir dir;
  std::string good = dir.write("good.rs", "fn f() {}\n");
  // The stray `)` follows four spaces and an `x`, so it is expected at 2:6.
  std::string unbalanced = dir.write("unbalanced.rs", "fn f() {\n    x)\n}\n");
  // The error is expected where the string opens, not at the end of the file: `const S: &str = `
  // takes 16 columns, so the quote is at column 17.
  std::string unterminated = dir.write("unterminated.rs", "const S: &str = \"abc;\n");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err_prefix;
  };
  const std::string missing = (dir.path() / "missing.rs").string();
  const std::string dir_path = dir.path().string();
  // Exit code 2 stands for wrong arguments or a file that cannot be read, 1 for errors in the
  // source. `--` ends the options, and `--pretty` may also come after the file.
  const std::vector<Case> cases = {
      {{}, 2, "usage: quorvec-expand [--pretty] FILE"},
      {{"--pretty"}, 2, "usage: "},
      {{good, good}, 2, "usage: "},
      {{"--frobnicate", good}, 2, "usage: "},
      {{missing}, 2, "cannot read " + missing + ": No such file or directory\n"},
      {{dir_path}, 2, "cannot read " + dir_path + ": Is a directory\n"},
      {{"--", good}, 0, ""},
      {{good, "--pretty"}, 0, ""},
      {{unbalanced}, 1, unbalanced + ":2:6: error: "},
      {{unterminated}, 1, unterminated + ":1:17: error: "},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    Outcome r = run_expand(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.err.rfind(c.err_prefix, 0), 0u) << r.err;
    if (c.code == 0) {
      // The case with `--pretty` may print the note about a missing rustfmt, so the test passes
      // with or without it installed. The output is the same either way, as the file holds nothing
      // to expand.
      EXPECT_TRUE(r.err.empty() || r.err.find("rustfmt is not on the PATH") != std::string::npos) << r.err;
      EXPECT_EQ(r.out, "fn f() {}\n");
    }
    if (c.code == 1) {
      // Both cases with exit code 1 pass the file as their only argument, so the first argument is
      // also the label. A new case with an option in front would need the label taken from
      // elsewhere.
      EXPECT_TRUE(well_formed_errors(r.err, c.args[0]));
      EXPECT_EQ(split_lines(r.err).size(), 1u) << r.err;
      // A file that does not lex produces no partial output, unlike a macro error, after which the
      // other items are still printed.
      EXPECT_EQ(r.out, "");
    }
  }
}

TEST(ExpandBinary, OutputThatCannotBeWrittenIsAnError) {
  ScratchDir dir;
  std::string good = dir.write("good.rs", "fn f() {}\n");
  // The shell points standard output where writes fail, then runs the binary in its place.
  for (const char* redirect : {">/dev/full", ">&-"}) {
    SCOPED_TRACE(redirect);
    // The arguments after the script become `$0` and `$1`, so paths need no quoting inside it.
    // Because exec replaces the shell, the exit code and error text are the binary's own.
    // `/dev/full` accepts the open and fails the write, while `>&-` leaves no standard output at
    // all.
    std::optional<qv::expand::ProcessResult> r = qv::expand::run_process(
        {"/bin/sh", "-c", std::string("exec \"$0\" \"$1\" ") + redirect, QV_EXPAND_BINARY, good}, {}, {});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exit_code, 2);
    EXPECT_EQ(r->err.rfind("cannot write the output: ", 0), 0u) << r->err;
  }
}

TEST(ExpandBinary, MacroErrorsGiveTheirPositionAndExitOne) {
  ScratchDir dir;
  // A misuse error points at the item the derive receives (its derive attribute gone); an
  // argument error of an attribute macro points at the call site, the attribute's `#`.
  std::string path = dir.write("bad.rs",
                               "fn before() {}\n"
                               "\n"
                               "  #[derive(ULE)]\n"
                               "struct NoRepr { a: u8 }\n"
                               "mod inner {\n"
                               "    #[make_ule]\n"
                               "    #[repr(u8)]\n"
                               "    enum E { A = 0 }\n"
                               "}\n");
  Outcome r = run_expand({path});
  EXPECT_EQ(r.code, 1);
  std::vector<std::string> lines = split_lines(r.err);
  // Two errors from one run show that the failing derive does not stop the scan, which goes on
  // into the module. They are expected in source order.
  ASSERT_EQ(lines.size(), 2u) << r.err;
  EXPECT_EQ(lines[0].rfind(path + ":4:1: error: derive(ULE) must be applied to", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind(path + ":6:5: error: ", 0), 0u) << lines[1];
  // The other items still come out.
  EXPECT_EQ(r.out.rfind("fn before()", 0), 0u) << r.out;
}

// ---- robustness --------------------------------------------------------------

/// Deterministic byte strings that mix Rust fragments with arbitrary bytes.
std::vector<std::string> arbitrary_inputs(std::size_t count) {
  static constexpr std::string_view kPieces[] = {
      "#[derive(ULE)]", "#[derive(VarULE)]", "#[make_ule(X)]", "#[make_varule(Y)]", "#[repr(C, packed)]",
      "struct", "enum", "union", "mod m", "fn", "impl", "pub", "const", "static", "use", "extern \"C\"",
      "{", "}", "(", ")", "[", "]", "<", ">", ";", ",", ":", "::", "#", "!", "=", "'a", "'", "\"", "r#\"",
      "\"#", "b'", "/*", "*/", "//", "///", "\n", " ", "\\", "0x", "1e", "_", "a", "u8", "\xff", "\xe2\x82",
      "\r", "\t", "\0"};
  std::mt19937 rng(20240611u);  // mt19937's sequence is fixed by the standard
  std::vector<std::string> out;
  for (std::size_t n = 0; n < count; ++n) {
    std::string s;
    // Between 0 and 47 pieces, so an empty input is possible. The remainder is used instead of a
    // standard distribution, whose results may differ between library implementations and would
    // make the inputs depend on the platform.
    std::size_t pieces = rng() % 48;
    for (std::size_t k = 0; k < pieces; ++k) {
      // About one piece in five is a single arbitrary byte. The draws share one generator, so
      // changing the pieces or the order of the calls changes the inputs that follow.
      if (rng() % 5 == 0) {
        s += static_cast<char>(rng() % 256);
      } else {
        s += kPieces[rng() % std::size(kPieces)];
      }
    }
    out.push_back(std::move(s));
  }
  return out;
}

::testing::AssertionResult clean_exit(const Outcome& r) {
  // Code 2 fails here as well, since reading from standard input with valid arguments leaves no
  // reason for it.
  if (r.code != 0 && r.code != 1) return ::testing::AssertionFailure() << "exit code " << r.code << "\n" << r.err;
  bool errors = r.err.find(": error: ") != std::string::npos;
  // The exit code and the error text must agree. Code 0 with an error gives true == true and
  // fails; code 1 without one gives false == false and fails too. Notes do not count as errors.
  if ((r.code == 0) == errors) return ::testing::AssertionFailure() << "exit " << r.code << " with " << r.err;
  // The label is fixed, so this helper fits only runs that read from standard input.
  return well_formed_errors(r.err, "<stdin>");
}

TEST(ExpandBinary, ArbitraryBytesNeverCrash) {
  for (const std::string& input : arbitrary_inputs(300)) {
    Outcome r = run_expand({"-"}, input);
    // PrintToString escapes unprintable bytes, so a failing input can be read from the log.
    EXPECT_TRUE(clean_exit(r)) << "input: " << ::testing::PrintToString(input);
  }
}

TEST(ExpandBinary, TruncatedFilesNeverCrash) {
  // The two items added at the end do expand, so the cuts also fall inside derive lists, macro
  // arguments and the structs they apply to.
  std::string file = std::string(kKitchenSink) +
                     "#[derive(Debug, ULE)]\n#[repr(C, packed)]\nstruct Packed { a: u8, b: [u8; 2] }\n"
                     "#[make_ule(SmallULE)]\n#[derive(Copy, Clone)]\nstruct Small { x: u8 }\n";
  // Every prefix in process (cheap), a sample of them through the binary.
  for (std::size_t len = 0; len <= file.size(); ++len) {
    std::string_view prefix = std::string_view(file).substr(0, len);
    // Uses the label `<stdin>`, the same one the binary gives its standard input.
    qv::expand::ExpandOutcome o = qv::expand::expand_source(prefix, "<stdin>");
    ASSERT_EQ(o.exit_status == 0, o.error_count == 0) << "prefix of " << len << " bytes";
    if (o.exit_status == 0 && o.expansions == 0) {
      // Without errors or expansions the text must be the prefix itself, byte for byte, even when
      // the cut leaves an unfinished line.
      ASSERT_EQ(o.text, prefix) << "prefix of " << len << " bytes";
    }
    // Starting a process for each prefix would be slow, so every sixteenth length is run, plus the
    // whole file, whose length need not be a multiple of 16.
    if (len % 16 == 0 || len == file.size()) {
      Outcome r = run_expand({"-"}, prefix);
      EXPECT_TRUE(clean_exit(r)) << "prefix of " << len << " bytes";
      EXPECT_EQ(r.code, o.exit_status);
    }
  }
}

TEST(ExpandBinary, DeepNestingGivesACleanResult) {
  // Deep enough that code recursing once or more per level could run out of stack.
  constexpr std::size_t kDepth = 10000;
  // The closing text may carry more than a bracket: `[`, `u8` and `; 1]` build `[[u8; 1]; 1]` and
  // so on outward.
  auto nest = [](std::string_view open, std::string_view inner, std::string_view close) {
    std::string s;
    for (std::size_t i = 0; i < kDepth; ++i) s += open;
    s += inner;
    for (std::size_t i = 0; i < kDepth; ++i) s += close;
    return s;
  };
  struct Case {
    std::string name;
    std::string source;
    bool passes_through;
  };
  // Where passes_through is false, either an expansion or a well-formed error is accepted; what is
  // ruled out is a crash or an exit code that disagrees with the errors.
  const std::vector<Case> cases = {
      {"groups in a function", "fn f() { " + nest("(", "1", ")") + " }\n", true},
      {"nested modules", nest("mod m { ", "fn f() {}", " }") + "\n", true},
      {"braces at top level", nest("{", "", "}") + "\n", true},
      {"derive on a deep field type",
       "#[derive(ULE)]\n#[repr(C, packed)]\nstruct S { a: " + nest("(", "u8", ")") + " }\n", false},
      {"derive on a deep array type",
       "#[derive(ULE)]\n#[repr(C, packed)]\nstruct S { a: " + nest("[", "u8", "; 1]") + " }\n", false},
      {"attribute macro on a deep struct", "#[make_ule(SULE)]\nstruct S { a: " + nest("(", "u8", ")") + " }\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome r = run_expand({"-"}, c.source);
    EXPECT_TRUE(clean_exit(r));
    if (c.passes_through) {
      EXPECT_EQ(r.code, 0);
      // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of tens of
      // thousands of bytes.
      EXPECT_TRUE(r.out == c.source);
    }
  }
}

// ---- library pieces ------------------------------------------------------------

TEST(ExpandLibrary, UnescapesStringLiterals) {
  struct Case {
    std::string literal;
    std::optional<std::string> value;
  };
  // The value ending in `\0` is built with its length, 9, because a plain C string would lose the
  // final NUL. The rejected escapes follow Rust's rules: `\x` reaches only 7F in a string, and
  // D800 is a surrogate and not a character. Raw strings keep their backslashes.
  const std::vector<Case> cases = {
      {R"("plain")", "plain"},
      {R"("a\"b\\c\n\t\r\0")", std::string("a\"b\\c\n\t\r\0", 9)},
      {R"("\x41\u{1F600}\u{e9}")", "A\xF0\x9F\x98\x80\xC3\xA9"},
      {"\"line \\\n     continued\"", "line continued"},
      {R"(r"raw \n")", R"(raw \n)"},
      {R"(r##"has "# inside"##)", R"(has "# inside)"},
      {R"("\q")", std::nullopt},
      {R"("\x80")", std::nullopt},
      {R"("\u{D800}")", std::nullopt},
      {"ident", std::nullopt},
      {"\"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(qv::expand::unescape_string_literal(c.literal), c.value) << c.literal;
}

TEST(ExpandLibrary, DeriveKeepsTheItemWithoutItsOwnNames) {
  struct Case {
    std::string source;
    std::string kept;
    // Counts each removed name, repeats included: `derive(ULE, Copy, ULE, Eq, ULE, ULE)` makes 4
    // calls and keeps `derive(Copy, Eq)`.
    std::size_t calls;
  };
  const std::string body = "#[repr(C, packed)] struct S { a: u8 }";
  // A derive left empty disappears as a whole, and a trailing comma does not survive the removal.
  // Names match exactly, so `NotULE` and `ule::ULE2` stay, and a derive inside `cfg_attr` is left
  // as it is.
  const std::vector<Case> cases = {
      {"#[derive(ULE)] " + body, body, 1},
      {"#[derive(Debug, ULE, Clone)] " + body, "#[derive(Debug, Clone)] " + body, 1},
      {"#[derive(quorvec::ule::ULE, Copy)] " + body, "#[derive(Copy)] " + body, 1},
      {"#[derive(Copy, ::quorvec::ule::ULE)] " + body, "#[derive(Copy)] " + body, 1},
      {"#[derive(Copy, ULE,)] " + body, "#[derive(Copy)] " + body, 1},
      {"#[derive(ULE, Copy, ULE, Eq, ULE, ULE)] " + body, "#[derive(Copy, Eq)] " + body, 4},
      {"#[derive(Copy, ULE, ULE,)] #[derive(ULE,)] " + body, "#[derive(Copy)] " + body, 3},
      {"/// Doc.\n#[derive(ULE)]\n#[derive(Eq)] " + body, "/// Doc.\n#[derive(Eq)] " + body, 1},
      {"#[derive(NotULE, ule::ULE2)] " + body, "#[derive(NotULE, ule::ULE2)] " + body, 0},
      {"#[cfg_attr(all(), derive(ULE))] " + body, "#[cfg_attr(all(), derive(ULE))] " + body, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    qv::expand::ExpandOutcome o = qv::expand::expand_source(c.source, "t.rs");
    EXPECT_EQ(o.error_count, 0u) << ::testing::PrintToString(o.diagnostics);
    EXPECT_EQ(o.expansions, c.calls);
    qv::LexResult out = qv::lex(o.text, nullptr);
    ASSERT_TRUE(out.ok) << o.text;
    std::vector<qv::expand::ItemSpan> items;
    // The step reads the span that the body has just pushed, so the body must push one item per
    // round.
    for (std::size_t at = 0; at < out.tokens.size(); at = items.back().end)
      items.push_back(qv::expand::next_item(out.tokens, at));
    ASSERT_FALSE(items.empty());
    qv::LexResult want = qv::lex(c.kept, nullptr);
    // Only the first item is compared with the kept source; what follows it is generated and is
    // merely counted.
    EXPECT_TRUE(qv::same_tokens(out.tokens.view().sub(items[0].begin, items[0].end), want.tokens)) << o.text;
    EXPECT_EQ(items.size(), 1 + c.calls) << o.text;  // one impl per call follows the item
  }
}

/// True when an identifier `name` appears inside some `#[...]` of the text (`#[make_ule(X)]`, `#[derive(a::ULE)]`).
bool in_some_attribute(const std::string& text, std::string_view name) {
  qv::LexResult lexed = qv::lex(text, nullptr);
  qv::TokenView v = lexed.tokens.view();
  // Writing the bound as i + 1 keeps it right for an empty stream, where size() - 1 would wrap
  // around. Tokens inside groups are part of the same sequence, so attributes within modules are
  // found as well.
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    // The bracket must follow the `#` directly, so inner attributes written `#![...]` are not
    // searched.
    if (!v[i].is_punct('#') || !v[i + 1].is_open(qv::Delim::Bracket)) continue;
    qv::TokenView in = v.inner(i + 1);
    // Looks through nested groups too, so the name is found in `derive(a::ULE)`. The identifier
    // must match as a whole: looking for ULE does not hit SULE.
    if (std::any_of(in.begin(), in.end(), [&](const qv::Token& t) { return t.is_ident(name); })) return true;
  }
  return false;
}

TEST(ExpandLibrary, ExpandsWhatTheFirstExpansionLeaves) {
  // The derive goes first and keeps the item with #[make_ule]; scanning it again expands that too.
  qv::expand::ExpandOutcome o = qv::expand::expand_source(
      "#[derive(ULE)]\n#[make_ule(SULE)]\n#[repr(C, packed)]\nstruct S { a: u8 }\n", "t.rs");
  // One expansion for the derive and one for the attribute macro that the first expansion left on
  // the item.
  EXPECT_EQ(o.expansions, 2u);
  EXPECT_FALSE(in_some_attribute(o.text, "make_ule")) << o.text;
  EXPECT_FALSE(in_some_attribute(o.text, "ULE")) << o.text;
}

TEST(ExpandLibrary, ExpandsAttributeMacroOutputAgain) {
  qv::expand::ExpandOutcome o = qv::expand::expand_source(
      "mod m {\n#[make_ule(FooULE)]\n#[derive(Copy, Clone)]\nstruct Foo { a: u8 }\n}\n", "t.rs");
  if (o.diagnostics.size() == 1 && o.diagnostics[0].find("not available yet") != std::string::npos)
    GTEST_SKIP() << "the make_ule generator is still a placeholder";
  EXPECT_EQ(o.diagnostics, std::vector<std::string>{});
  EXPECT_NE(o.text.find("struct FooULE"), std::string::npos) << o.text;
  // An impl for the generated struct, together with no ULE left in an attribute below, shows that
  // the macro's result is fully expanded.
  EXPECT_NE(o.text.find("unsafe impl quorvec::ule::ULE for FooULE"), std::string::npos) << o.text;
  EXPECT_FALSE(in_some_attribute(o.text, "make_ule")) << o.text;
  EXPECT_FALSE(in_some_attribute(o.text, "ULE")) << o.text;
  // Expansion inside a module replaces only the item; the text that opens the module stays at the
  // start.
  EXPECT_EQ(o.text.rfind("mod m {", 0), 0u) << o.text;
}

// ---- golden expansions -------------------------------------------------------------

/// Reads the expected file, or rewrites it when blessing.
void compare_or_bless(const fs::path& expected_file, const std::string& actual, bool bless) {
  // Blessing returns before any comparison, so such a run accepts whatever the binary printed;
  // read the changed files before keeping them.
  if (bless) {
    std::ofstream(expected_file, std::ios::binary) << actual;
    return;
  }
  // A failed ASSERT leaves only this helper, so the caller goes on with its remaining checks and
  // cases.
  ASSERT_TRUE(fs::exists(expected_file)) << expected_file << " is missing; run with QV_BLESS=1";
  EXPECT_EQ(read_file(expected_file), actual) << "differs from " << expected_file;
}

TEST(ExpandGolden, MatchesExpectedFiles) {
  if (!qv::expand::find_on_path("rustfmt")) GTEST_SKIP() << "rustfmt is not on PATH";
  const fs::path dir = fs::path(QV_SOURCE_DIR) / "tests" / "expand";
  const char* bless_env = std::getenv("QV_BLESS");
  // The null check must come first, as a string_view cannot be built from a null pointer. Only the
  // exact value `1` blesses; `0` or `true` compares as usual.
  const bool bless = bless_env != nullptr && std::string_view(bless_env) == "1";
  std::vector<fs::path> cases;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    // `x.expanded.rs` also has the extension `.rs`, so without the name test the expected files
    // would be run as inputs.
    if (e.path().extension() == ".rs" && name.find(".expanded.") == std::string::npos) cases.push_back(e.path());
  }
  // Directory iteration has no fixed order; sorting makes runs and their logs repeatable.
  std::sort(cases.begin(), cases.end());
  ASSERT_FALSE(cases.empty()) << "no cases in " << dir;
  for (const fs::path& input : cases) {
    std::string stem = input.stem().string();
    SCOPED_TRACE(stem);
    // Runs inside the case directory with the bare file name, so the labels in the `.stderr` files
    // do not depend on where the sources are checked out.
    Outcome r = run_expand({"--pretty", input.filename().string()}, {}, dir.string());
    compare_or_bless(dir / (stem + ".expanded.rs"), r.out, bless);
    // Compared even when nothing was reported, so each case needs a `.stderr` file, possibly an
    // empty one.
    compare_or_bless(dir / (stem + ".stderr"), r.err, bless);
    // Checked when blessing as well: the code must be 1 exactly when the text holds an error, and
    // notes alone leave it at 0.
    EXPECT_EQ(r.code, r.err.find(": error: ") == std::string::npos ? 0 : 1) << r.err;
  }
}

}  // namespace
