// Fuzz target: the C ABI on raw wire bytes; malformed buffers are rejected, never read past.
//
// Input: one byte for the macro (values past the last macro included), a little-endian u16
// length of the attribute buffer, the attribute buffer, and the item buffer (the rest).
// Each buffer is copied into an allocation of exactly its size, so ASan sees any overread.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "ffi.h"
#include "fuzz_checks.h"
#include "syntax/lexer.h"

namespace {

using qv::fuzz::fail;

/// A buffer that owns exactly n bytes.
struct ExactBuffer {
  explicit ExactBuffer(const std::uint8_t* data, std::size_t n) : bytes(new std::uint8_t[n]), size(n) {
    if (n != 0) std::memcpy(bytes.get(), data, n);
  }
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size;
};

/// The characters rustc hands over as one Punct each.
bool is_punct_char(std::uint8_t c) { return c != 0 && std::strchr("=<>!~+-*/%^&|@.,;:#$?'", c) != nullptr; }

/// Whether text lexes to exactly one token of the kind (an identifier raw as asked, or a literal).
bool is_one_token(std::string_view text, qv::TokenKind kind, bool raw) {
  const std::string source = raw ? "r#" + std::string(text) : std::string(text);
  qv::LexResult r = qv::lex(source, nullptr);
  return r.ok && r.tokens.size() == 1 && r.tokens[0].kind == kind && r.tokens[0].raw == raw &&
         r.tokens[0].text == text;
}

/// Reads an input buffer that the engine accepted, by hand so as not to trust the decoder under
/// test: every token must be one valid token, and the positions of its identifiers and literals
/// are collected, since Input segments may name only those.
void check_accepted_input(const std::uint8_t* p, std::size_t n, std::set<std::uint32_t>& words) {
  auto u32 = [&](std::size_t at) {
    if (at + 4 > n) fail("accepted input is truncated");
    return static_cast<std::uint32_t>(p[at]) | static_cast<std::uint32_t>(p[at + 1]) << 8 |
           static_cast<std::uint32_t>(p[at + 2]) << 16 | static_cast<std::uint32_t>(p[at + 3]) << 24;
  };
  auto text = [&](std::size_t at) {
    const std::uint32_t len = u32(at);
    if (n - at - 4 < len) fail("accepted input is truncated");
    return std::string_view(reinterpret_cast<const char*>(p + at + 4), len);
  };
  for (std::size_t i = 0; i < n;) {
    switch (p[i++]) {
      case 0: {
        if (i + 1 > n) fail("accepted input is truncated");
        const bool raw = p[i] != 0;
        const std::string_view name = text(i + 5);
        if (!is_one_token(name, qv::TokenKind::Ident, raw)) fail("accepted an identifier that is not one", name);
        words.insert(u32(i + 1));
        i += 9 + name.size();
        break;
      }
      case 1:
        if (i + 6 > n) fail("accepted input is truncated");
        if (!is_punct_char(p[i])) fail("accepted a punct that is no punctuation character");
        i += 6;
        break;
      case 2: {
        const std::string_view literal = text(i + 4);
        if (!is_one_token(literal, qv::TokenKind::Literal, false) &&
            !(literal.size() > 1 && literal[0] == '-' && is_one_token(literal.substr(1), qv::TokenKind::Literal, false)))
          fail("accepted a literal that is not one", literal);
        words.insert(u32(i));
        i += 8 + literal.size();
        break;
      }
      case 3: i += 5; break;
      case 4: break;
      default: fail("accepted an unknown token kind");
    }
  }
}

/// Reads the output format and checks what the bridge will hand to rustc: every text run lexes
/// on its own, single tokens are valid, groups balance, and Input segments name input tokens.
class OutputChecker {
 public:
  OutputChecker(const std::uint8_t* p, std::size_t n, const std::set<std::uint32_t>& words)
      : p_(p), n_(n), words_(words) {}

  void check() {
    std::size_t depth = 0;
    while (i_ < n_) {
      const std::uint8_t kind = p_[i_++];
      switch (kind) {
        case 0: check_text(bytes()); break;
        case 1:
          if (!words_.count(u32())) fail("Input segment names no input identifier or literal");
          break;
        case 2: {
          const bool raw = u8() != 0;
          u32();
          const std::string_view name = bytes();
          if (!is_one_token(name, qv::TokenKind::Ident, raw)) fail("Ident segment is not one identifier", name);
          break;
        }
        case 3:
          if (!is_punct_char(u8())) fail("Punct segment holds no punctuation character");
          u8();
          u32();
          break;
        case 4: {
          u32();
          const std::string_view text = bytes();
          if (!is_one_token(text, qv::TokenKind::Literal, false)) fail("Literal segment is not one literal", text);
          break;
        }
        case 5:
          if (u8() > 3) fail("Open segment with an unknown delimiter");
          u32();
          ++depth;
          break;
        case 6:
          if (depth == 0) fail("Close segment without an Open");
          --depth;
          break;
        default: fail("unknown output segment kind");
      }
    }
    if (depth != 0) fail("output leaves a group open");
  }

 private:
  void need(std::size_t k) {
    if (n_ - i_ < k) fail("output is truncated");
  }
  std::uint8_t u8() {
    need(1);
    return p_[i_++];
  }
  std::uint32_t u32() {
    need(4);
    std::uint32_t v = 0;
    for (int s = 0; s < 32; s += 8) v |= static_cast<std::uint32_t>(p_[i_++]) << s;
    return v;
  }
  std::string_view bytes() {
    const std::uint32_t len = u32();
    need(len);
    std::string_view s(reinterpret_cast<const char*>(p_ + i_), len);
    i_ += len;
    return s;
  }
  static void check_text(std::string_view text) {
    qv::LexResult r = qv::lex(text, nullptr);
    if (!r.ok) fail("Text segment does not lex", r.error.message + "\n" + std::string(text));
  }

  const std::uint8_t* p_;
  std::size_t n_;
  std::size_t i_ = 0;
  const std::set<std::uint32_t>& words_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint32_t which = data[0];
  const std::size_t attr_len = std::min<std::size_t>(data[1] | static_cast<std::size_t>(data[2]) << 8, size - 3);
  const ExactBuffer attr(data + 3, attr_len);
  const ExactBuffer item(data + 3 + attr_len, size - 3 - attr_len);
  QvBuffer out{nullptr, 0};
  const std::int32_t status = qv_expand(which, attr.bytes.get(), attr.size, item.bytes.get(), item.size, &out);
  const ExactBuffer answer(out.data, out.len);
  qv_free(out);
  const std::string_view message(reinterpret_cast<const char*>(answer.bytes.get()), answer.size);
  std::set<std::uint32_t> words;
  if (status != QV_BAD_INPUT) {
    check_accepted_input(attr.bytes.get(), attr.size, words);
    check_accepted_input(item.bytes.get(), item.size, words);
  }
  switch (status) {
    case QV_TOKENS: OutputChecker(answer.bytes.get(), answer.size, words).check(); break;
    case QV_STOP:
      if (!qv::fuzz::is_fixed_stop(message)) fail("unexpected internal stop", message);
      break;
    case QV_BAD_INPUT:
      if (which <= QV_MAKE_VARULE && message != "malformed token stream") fail("unexpected rejection", message);
      break;
    default: fail("unknown status");
  }
  return 0;
}
