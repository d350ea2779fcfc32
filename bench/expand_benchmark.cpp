// Benchmarks of the engine: one macro call as the bridge makes it (decode, expand, encode), per macro and by size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ffi.h"
#include "lib.h"
#include "syntax/lexer.h"
#include "wire_input.h"

namespace {

/// One macro call of the bridge's kind on fixed input.
struct Call {
  QvMacro macro;
  std::vector<std::uint8_t> attr;
  std::vector<std::uint8_t> item;
  std::size_t output_bytes = 0;

  // Lexes and encodes the sources once, so that run() starts from finished wire bytes.
  Call(QvMacro m, std::string_view attr_src, std::string_view item_src) : macro(m) {
    std::uint32_t next = 1;  // handle 0 is the call site
    // Both calls take the same counter, so the item's handle numbering carries on from where the
    // attribute's left it.
    attr = qv::test::wire_input(qv::lex(attr_src, nullptr).tokens, &next);
    item = qv::test::wire_input(qv::lex(item_src, nullptr).tokens, &next);
  }

  void run() {
    QvBuffer out{nullptr, 0};
    std::int32_t status = qv_expand(macro, attr.data(), attr.size(), item.data(), item.size(), &out);
    benchmark::DoNotOptimize(status);
    // Read before the buffer is released and overwritten by each run; the benchmark reports the
    // value of the last one.
    output_bytes = out.len;
    qv_free(out);
  }
};

constexpr const char* kUleStruct =
    "#[derive(Copy, Clone, quorvec::ule::ULE)]\n#[repr(C, packed)]\npub struct Rec {\n"
    "    pub id: <u32 as quorvec::ule::AsULE>::ULE,\n    pub kind: u8,\n    pub flags: [u8; 4],\n    pub on: bool,\n}\n";
constexpr const char* kVarUleStruct =
    "#[derive(quorvec::ule::VarULE)]\n#[repr(C, packed)]\npub struct Label {\n"
    "    pub id: <u16 as quorvec::ule::AsULE>::ULE,\n    pub kind: u8,\n    pub text: str,\n}\n";
constexpr const char* kMakeUleStruct =
    "#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]\npub struct Date {\n"
    "    pub year: u16,\n    pub month: u8,\n    pub day: u8,\n}\n";
// Meets the checks of make_ule's enum path: repr(u8), dataless variants with explicit integer
// values, and no gap, since the range runs from 0 to 2 and 1 is used.
constexpr const char* kMakeUleEnum =
    "#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]\n#[repr(u8)]\npub enum Level {\n"
    "    Low = 0,\n    Mid = 1,\n    High = 2,\n}\n";
constexpr const char* kMakeVarUleStruct =
    "#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]\npub struct Entry<'a> {\n"
    "    pub key: u16,\n    pub word: Cow<'a, str>,\n    pub counts: QuorVec<'a, u32>,\n    pub note: &'a str,\n}\n";

// Takes a Call that is already built, so lexing and wire encoding stay outside the timed loop.
// What is timed is qv_expand together with the release of its buffer.
void run_calls(benchmark::State& state, Call call) {
  for (auto _ : state) call.run();
  state.counters["output_bytes"] = static_cast<double>(call.output_bytes);
}

// The attribute is empty because expand_call ignores it for the two derives; the make_ macros
// below read the companion's name from it.
void BM_UleDerive(benchmark::State& state) { run_calls(state, Call(QV_ULE_DERIVE, "", kUleStruct)); }
void BM_VarUleDerive(benchmark::State& state) { run_calls(state, Call(QV_VARULE_DERIVE, "", kVarUleStruct)); }
void BM_MakeUleStruct(benchmark::State& state) { run_calls(state, Call(QV_MAKE_ULE, "DateULE", kMakeUleStruct)); }
void BM_MakeUleEnum(benchmark::State& state) { run_calls(state, Call(QV_MAKE_ULE, "LevelULE", kMakeUleEnum)); }
void BM_MakeVarUleStruct(benchmark::State& state) {
  run_calls(state, Call(QV_MAKE_VARULE, "EntryULE", kMakeVarUleStruct));
}

BENCHMARK(BM_UleDerive);
BENCHMARK(BM_VarUleDerive);
BENCHMARK(BM_MakeUleStruct);
BENCHMARK(BM_MakeUleEnum);
BENCHMARK(BM_MakeVarUleStruct);

/// `#[repr(C, packed)] struct Wide { f0: u8, f1: [u8; 2], ... }` with n fields.
std::string wide_struct(std::size_t n) {
  std::string s = "#[repr(C, packed)]\npub struct Wide {\n";
  // Alternates two field types: n = 3 gives f0: u8, f1: [u8; 2], f2: u8.
  for (std::size_t i = 0; i < n; ++i)
    s += "    pub f" + std::to_string(i) + (i % 2 == 0 ? ": u8,\n" : ": [u8; 2],\n");
  s += "}\n";
  return s;
}

void BM_UleDeriveWide(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  // The temporary string lives until this whole statement ends, so the view that Call's
  // constructor takes of it stays valid.
  run_calls(state, Call(QV_ULE_DERIVE, "", wide_struct(n)));
  // Complexity() fits the measured times against this number, so it has to be the field count.
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_UleDeriveWide)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

}  // namespace
