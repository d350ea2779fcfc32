// Benchmarks of the engine: one macro call as the bridge makes it (decode, expand, encode), per macro and by size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ffi.h"
#include "lib.h"
#include "syntax/lexer.h"
#include "syntax/printer.h"

namespace {

/// The wire input the bridge would send for source text: every token from the
/// input, handles numbered from `first` as the bridge numbers them.
std::vector<std::uint8_t> wire_input(std::string_view src, std::uint32_t& next_pos) {
  qv::LexResult lexed = qv::lex(src, nullptr);
  std::vector<std::uint8_t> out;
  auto u32 = [&](std::uint32_t v) {
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(v >> s));
  };
  auto bytes = [&](std::string_view s) {
    u32(static_cast<std::uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  };
  for (const qv::Token& t : lexed.tokens.view()) {
    const std::uint32_t pos = next_pos++;  // a group's end takes a handle too
    switch (t.kind) {
      case qv::TokenKind::Ident:
        out.push_back(0);
        out.push_back(t.raw);
        u32(pos);
        bytes(t.text);
        break;
      case qv::TokenKind::Punct:
        out.push_back(1);
        out.push_back(static_cast<std::uint8_t>(t.punct));
        out.push_back(t.joint);
        u32(pos);
        break;
      case qv::TokenKind::Literal:
        out.push_back(2);
        u32(pos);
        bytes(t.text);
        break;
      case qv::TokenKind::Open:
        out.push_back(3);
        out.push_back(static_cast<std::uint8_t>(t.delim));
        u32(pos);
        break;
      case qv::TokenKind::Close: out.push_back(4); break;
    }
  }
  return out;
}

/// One macro call of the bridge's kind on fixed input.
struct Call {
  QvMacro macro;
  std::vector<std::uint8_t> attr;
  std::vector<std::uint8_t> item;
  std::size_t output_bytes = 0;

  Call(QvMacro m, std::string_view attr_src, std::string_view item_src) : macro(m) {
    std::uint32_t next = 1;
    attr = wire_input(attr_src, next);
    item = wire_input(item_src, next);
  }

  void run() {
    QvBuffer out{nullptr, 0};
    std::int32_t status = qv_expand(macro, attr.data(), attr.size(), item.data(), item.size(), &out);
    benchmark::DoNotOptimize(status);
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
constexpr const char* kMakeUleEnum =
    "#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]\n#[repr(u8)]\npub enum Level {\n"
    "    Low = 0,\n    Mid = 1,\n    High = 2,\n}\n";
constexpr const char* kMakeVarUleStruct =
    "#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]\npub struct Entry<'a> {\n"
    "    pub key: u16,\n    pub word: Cow<'a, str>,\n    pub counts: QuorVec<'a, u32>,\n    pub note: &'a str,\n}\n";

void run_calls(benchmark::State& state, Call call) {
  for (auto _ : state) call.run();
  state.counters["output_bytes"] = static_cast<double>(call.output_bytes);
}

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
  for (std::size_t i = 0; i < n; ++i)
    s += "    pub f" + std::to_string(i) + (i % 2 == 0 ? ": u8,\n" : ": [u8; 2],\n");
  s += "}\n";
  return s;
}

void BM_UleDeriveWide(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  run_calls(state, Call(QV_ULE_DERIVE, "", wide_struct(n)));
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_UleDeriveWide)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

}  // namespace
