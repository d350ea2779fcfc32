// Fuzz target: any bytes through the lexer; whatever lexes prints as text that lexes to the same tokens.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_checks.h"
#include "syntax/lexer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  qv::SourceMap map;
  qv::LexResult lexed = qv::lex(source, &map);
  if (!lexed.ok) return 0;
  if (map.entries.size() < lexed.tokens.size() + 1) qv::fuzz::fail("fewer positions than tokens");
  qv::fuzz::expect_prints_back(lexed.tokens, "lexed source prints back");
  return 0;
}
