// Fuzz target: the C ABI on raw wire bytes; malformed buffers are rejected, never read past.
//
// Input: one byte for the macro (values past the last macro included), a little-endian u16
// length of the attribute buffer, the attribute buffer, and the item buffer (the rest).
// Each buffer is copied into an allocation of exactly its size, so ASan sees any overread.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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
         r.tokens[0].text == qv::StrView(text);
}

/// One literal token. Its text may keep a CRLF that a line continuation skips (rustc turns CR CR
/// LF in a file into CR LF), which the lexer reads as a newline, as rustc does in a file.
bool is_one_literal(std::string_view text) {
  std::string file_text;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) file_text += text[i];
  qv::LexResult r = qv::lex(text, nullptr);
  return r.ok && r.tokens.size() == 1 && r.tokens[0].kind == qv::TokenKind::Literal && r.tokens[0].text == file_text;
}

/// `$crate`, which a macro_rules! expansion hands over as one identifier though its text is two
/// tokens: an input token only, which the engine may send back only as the input's own.
bool is_dollar_crate(std::string_view name, bool raw) { return !raw && name == "$crate"; }

/// A `-` and a number literal, which rustc hands over as one literal and takes back as one.
bool is_negative_literal(std::string_view text) {
  return text.size() > 1 && text[0] == '-' && is_one_literal(text.substr(1));
}

/// The input trees by handle, as the bridge's table keeps them: a leaf takes one handle, a
/// group as many as it has tokens, its end included. Handles that two tokens claim (fuzzed
/// positions need not be the bridge's numbering) are ambiguous and not checked.
struct InputHandles {
  std::map<std::uint32_t, std::uint32_t> trees;  ///< First handle of a tree -> handles it takes.
  std::set<std::uint32_t> taken;                 ///< Every handle, ends of groups included.
  bool ambiguous = false;

  void claim(std::uint32_t h) {
    if (!taken.insert(h).second) ambiguous = true;
  }
};

/// Reads an input buffer that the engine accepted, by hand so as not to trust the decoder under
/// test: every token must be one valid token. Collects the handles of its trees.
void check_accepted_input(const std::uint8_t* p, std::size_t n, InputHandles& handles) {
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
  std::vector<std::pair<std::uint32_t, std::uint32_t>> open;  // handle of each open group, tokens so far
  std::uint32_t tokens = 0;
  auto leaf = [&](std::uint32_t h) {
    handles.claim(h);
    handles.trees[h] = 1;
  };
  for (std::size_t i = 0; i < n; ++tokens) {
    switch (p[i++]) {
      case 0: {
        if (i + 1 > n) fail("accepted input is truncated");
        const bool raw = p[i] != 0;
        const std::string_view name = text(i + 5);
        if (!is_one_token(name, qv::TokenKind::Ident, raw) && !is_dollar_crate(name, raw))
          fail("accepted an identifier that is not one", name);
        leaf(u32(i + 1));
        i += 9 + name.size();
        break;
      }
      case 1:
        if (i + 6 > n) fail("accepted input is truncated");
        if (!is_punct_char(p[i])) fail("accepted a punct that is no punctuation character");
        leaf(u32(i + 2));
        i += 6;
        break;
      case 2: {
        const std::string_view literal = text(i + 4);
        if (!is_one_literal(literal) && !is_negative_literal(literal)) fail("accepted a literal that is not one", literal);
        leaf(u32(i));
        i += 8 + literal.size();
        break;
      }
      case 3:
        if (i + 5 > n) fail("accepted input is truncated");
        handles.claim(u32(i + 1));
        open.emplace_back(u32(i + 1), tokens);
        i += 5;
        break;
      case 4: {
        if (open.empty()) fail("accepted a Close without an Open");
        const auto [h, first] = open.back();
        open.pop_back();
        const std::uint32_t size = tokens - first + 1;
        handles.claim(h + size - 1);
        handles.trees[h] = size;
        break;
      }
      default: fail("accepted an unknown token kind");
    }
  }
  if (!open.empty()) fail("accepted input leaves a group open");
}

/// Reads the output format as the bridge does and checks what it will hand to rustc: every
/// text run lexes on its own, single tokens are valid (`$crate` is none: it may only travel in
/// Input runs), groups balance, and Input runs are whole input trees.
class OutputChecker {
 public:
  OutputChecker(const std::uint8_t* p, std::size_t n, const InputHandles& input) : input_(input) {
    if (n < 4) fail("output has no word count");
    std::uint32_t count = 0;
    std::memcpy(&count, p, 4);
    if ((n - 4) / 4 < count) fail("output is truncated");
    words_.resize(count);
    if (count != 0) std::memcpy(words_.data(), p + 4, 4 * static_cast<std::size_t>(count));
    text_ = std::string_view(reinterpret_cast<const char*>(p) + 4 + 4 * static_cast<std::size_t>(count),
                             n - 4 - 4 * static_cast<std::size_t>(count));
  }

  void check() {
    std::size_t depth = 0;
    while (i_ < words_.size()) {
      const std::uint32_t kind = word();
      switch (kind & 0xff) {
        case 0:
          check_text(part());
          if (kind >> 8 != 0 && !shared_.insert(kind >> 8).second) fail("two Text segments share a slot");
          break;
        case 7:
          if (shared_.count(word() + 1) == 0) fail("Again segment names a slot no Text segment has filled");
          break;
        case 1: check_input_run(); break;
        case 2: {
          word();
          const std::string_view name = part();
          if (!is_one_token(name, qv::TokenKind::Ident, (kind & 0x100) != 0)) fail("Ident segment is not one identifier", name);
          break;
        }
        case 3:
          if (!is_punct_char(static_cast<std::uint8_t>(kind >> 8))) fail("Punct segment holds no punctuation character");
          word();
          break;
        case 4: {
          word();
          const std::string_view text = part();
          if (!is_one_literal(text) && !is_negative_literal(text)) fail("Literal segment is not one literal", text);
          break;
        }
        case 5:
          if (((kind >> 8) & 0xff) > 3) fail("Open segment with an unknown delimiter");
          word();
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
  std::uint32_t word() {
    if (i_ >= words_.size()) fail("output is truncated");
    return words_[i_++];
  }
  /// An offset and a length into the text, which must land on character boundaries.
  std::string_view part() {
    const std::uint32_t offset = word();
    const std::uint32_t len = word();
    if (offset > text_.size() || text_.size() - offset < len) fail("segment text out of range");
    auto boundary = [&](std::size_t at) { return at == text_.size() || (static_cast<unsigned char>(text_[at]) & 0xC0) != 0x80; };
    if (!boundary(offset) || !boundary(offset + len)) fail("segment text cuts a character");
    return text_.substr(offset, len);
  }
  void check_input_run() {
    const std::uint32_t first = word();
    const std::uint32_t count = word();
    if (count == 0) fail("empty Input run");
    if (input_.ambiguous) return;
    for (std::uint64_t at = first; at < static_cast<std::uint64_t>(first) + count;) {
      const auto tree = input_.trees.find(static_cast<std::uint32_t>(at));
      if (tree == input_.trees.end()) fail("Input run names a handle that starts no input tree");
      at += tree->second;
      if (at > static_cast<std::uint64_t>(first) + count) fail("Input run ends inside an input tree");
    }
  }
  static void check_text(std::string_view text) {
    qv::LexResult r = qv::lex(text, nullptr);
    if (!r.ok) fail("Text segment does not lex", r.error.message + "\n" + std::string(text));
    // The engine writes no `$` of its own: one before `crate` is an input's `$crate` that rustc
    // would read as two tokens.
    for (std::size_t i = 0; i + 1 < r.tokens.size(); ++i)
      if (r.tokens[i].is_punct('$') && r.tokens[i + 1].is_ident("crate")) fail("Text segment spells `$crate`", text);
  }

  const InputHandles& input_;
  std::set<std::uint32_t> shared_;  ///< Tags (slot + 1) of the Text segments sent so far.
  std::vector<std::uint32_t> words_;
  std::string_view text_;
  std::size_t i_ = 0;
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
  InputHandles input;
  if (status != QV_BAD_INPUT) {
    check_accepted_input(attr.bytes.get(), attr.size, input);
    check_accepted_input(item.bytes.get(), item.size, input);
  }
  switch (status) {
    case QV_TOKENS: OutputChecker(answer.bytes.get(), answer.size, input).check(); break;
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
