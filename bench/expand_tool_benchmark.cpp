// Benchmark of quorvec-expand on whole files: time and peak heap as derive lists, files and structs grow.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include "expand.h"

// Heap in use and its peak, counted by the replaced global operator new and delete.
namespace heap {
std::size_t in_use = 0;
std::size_t peak = 0;
}  // namespace heap

void* operator new(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  heap::in_use += malloc_usable_size(p);
  if (heap::in_use > heap::peak) heap::peak = heap::in_use;
  return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  heap::in_use -= malloc_usable_size(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

/// Expands `source` as the binary does, the output going to a sink; returns the output's size.
std::size_t expand_to_sink(const std::string& source) {
  std::size_t written = 0;
  qv::expand::OutputSink count = [&written](std::string_view piece) { written += piece.size(); };
  qv::expand::ExpandOptions options;
  options.sink = &count;
  qv::expand::ExpandOutcome o = qv::expand::expand_source(source, "bench.rs", options);
  benchmark::DoNotOptimize(o.expansions);
  return written;
}

/// Peak heap of one expansion of `source`, beyond what was in use before it.
std::size_t peak_heap_of(const std::string& source) {
  std::size_t before = heap::in_use;
  heap::peak = before;
  expand_to_sink(source);
  return heap::peak - before;
}

/// `#[derive(Copy, ULE, Clone, ULE, ...)]` with n entries, half of them ours, on one struct.
std::string long_derive_list(std::size_t n) {
  std::string s = "#[derive(";
  for (std::size_t i = 0; i < n; ++i) s += i % 2 == 0 ? "Copy, " : "ULE, ";
  s += "ULE)]\n#[repr(C, packed)]\npub struct S { a: u8, b: [u8; 2], c: bool }\n";
  return s;
}

/// n structs of four fields, each under `#[derive(Copy, Clone, ULE)]`, with a comment between them.
std::string many_structs(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += "// Record " + std::to_string(i) + ".\n#[derive(Copy, Clone, ULE)]\n#[repr(C, packed)]\npub struct R" +
         std::to_string(i) + " {\n    a: u8,\n    b: [u8; 4],\n    c: bool,\n    d: <u32 as AsULE>::ULE,\n}\n\n";
  }
  return s;
}

/// One `derive(ULE)` struct with n fields.
std::string wide_struct(std::size_t n) {
  std::string s = "#[derive(ULE)]\n#[repr(C, packed)]\npub struct Wide {\n";
  for (std::size_t i = 0; i < n; ++i) s += "    pub f" + std::to_string(i) + (i % 2 == 0 ? ": u8,\n" : ": [u8; 2],\n");
  s += "}\n";
  return s;
}

/// Times expand_source on `source`, and records its peak heap per unit of n.
void run(benchmark::State& state, const std::string& source, const char* per_unit) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(expand_to_sink(source));
  state.counters[per_unit] = static_cast<double>(peak_heap_of(source)) / static_cast<double>(n);
  state.SetComplexityN(state.range(0));
}

void BM_DeriveListEntries(benchmark::State& state) {
  run(state, long_derive_list(static_cast<std::size_t>(state.range(0))), "peak_bytes_per_entry");
}

void BM_FileOfDerivedStructs(benchmark::State& state) {
  run(state, many_structs(static_cast<std::size_t>(state.range(0))), "peak_bytes_per_struct");
}

void BM_StructFields(benchmark::State& state) {
  run(state, wide_struct(static_cast<std::size_t>(state.range(0))), "peak_bytes_per_field");
}

BENCHMARK(BM_DeriveListEntries)->RangeMultiplier(4)->Range(64, 16384)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FileOfDerivedStructs)->RangeMultiplier(4)->Range(16, 4096)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StructFields)->RangeMultiplier(4)->Range(16, 4096)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

}  // namespace
