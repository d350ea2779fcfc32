// Fuzz target: the four entry functions on attribute and item text; output is a tree that prints back.
//
// Input: one byte picks the macro, then the attribute text, a NUL byte, and the item text
// (without a NUL the whole rest is the item). Texts that do not lex are skipped.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_checks.h"
#include "lib.h"
#include "syntax/lexer.h"

namespace {

qv::Expansion run(std::uint8_t which, const qv::TokenStream& attr, const qv::TokenStream& item) {
  switch (which % 4) {
    case 0: return qv::ule_derive(item);
    case 1: return qv::varule_derive(item);
    case 2: return qv::make_ule(attr, item);
    default: return qv::make_varule(attr, item);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t sep = rest.find('\0');
  const std::string_view attr_text = sep == std::string_view::npos ? std::string_view() : rest.substr(0, sep);
  const std::string_view item_text = sep == std::string_view::npos ? rest : rest.substr(sep + 1);
  qv::SourceMap map;
  qv::LexResult attr = qv::lex(attr_text, &map);
  qv::LexResult item = qv::lex(item_text, &map);
  if (!attr.ok || !item.ok) return 0;
  qv::Expansion out = run(data[0], attr.tokens, item.tokens);
  if (out.stop) {
    if (!qv::fuzz::is_fixed_stop(*out.stop)) qv::fuzz::fail("unexpected internal stop", *out.stop);
    return 0;
  }
  qv::fuzz::expect_prints_back(out.tokens, "macro output prints back");
  return 0;
}
