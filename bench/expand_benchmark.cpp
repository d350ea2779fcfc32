// Benchmark of derive(ULE) end to end (lex, expand, print) on structs of growing size, to show linear time.
#include <benchmark/benchmark.h>

#include <string>

#include "lib.h"
#include "syntax/lexer.h"
#include "syntax/printer.h"

namespace {

/// `#[repr(C, packed)] struct Wide { f0: u8, f1: [u8; 2], ... }` with n fields.
std::string wide_struct(std::size_t n) {
  std::string s = "#[repr(C, packed)]\npub struct Wide {\n";
  for (std::size_t i = 0; i < n; ++i)
    s += "    pub f" + std::to_string(i) + (i % 2 == 0 ? ": u8,\n" : ": [u8; 2],\n");
  s += "}\n";
  return s;
}

void BM_DeriveUle(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const std::string source = wide_struct(n);
  std::size_t printed = 0;
  for (auto _ : state) {
    qv::SourceMap map;
    qv::LexResult lexed = qv::lex(source, &map);
    qv::Expansion out = qv::ule_derive(lexed.tokens);
    std::string text = qv::print(out.tokens);
    printed = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["output_bytes"] = static_cast<double>(printed);
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_DeriveUle)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

}  // namespace
