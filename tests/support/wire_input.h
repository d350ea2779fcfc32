// The bridge's input wire format, written from tokens: for engine tests, benchmarks and fuzz seeds.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "syntax/token.h"

namespace qv::test {

/// Tokens in the input wire format. With `next` given, handles are numbered from it as the
/// bridge numbers them (one per token, a group's end included) and `next` moves past them;
/// otherwise each token keeps its own position.
inline std::vector<std::uint8_t> wire_input(TokenView tokens, std::uint32_t* next = nullptr) {
  std::vector<std::uint8_t> out;
  auto u32 = [&](std::uint32_t v) {
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(v >> s));
  };
  auto bytes = [&](std::string_view s) {
    u32(static_cast<std::uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  };
  for (const Token& t : tokens) {
    const std::uint32_t pos = next != nullptr ? (*next)++ : t.pos;
    switch (t.kind) {
      case TokenKind::Ident: out.push_back(0); out.push_back(t.raw); u32(pos); bytes(t.text); break;
      case TokenKind::Punct: out.push_back(1); out.push_back(static_cast<std::uint8_t>(t.punct)); out.push_back(t.joint); u32(pos); break;
      case TokenKind::Literal: out.push_back(2); u32(pos); bytes(t.text); break;
      case TokenKind::Open: out.push_back(3); out.push_back(static_cast<std::uint8_t>(t.delim)); u32(pos); break;
      case TokenKind::Close: out.push_back(4); break;
    }
  }
  return out;
}

}  // namespace qv::test
