// Lexer: Rust source text to a flat token buffer, split and spaced as rustc hands tokens to macros.
#include "syntax/lexer.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "syntax/str.h"
#include "syntax/vec.h"

namespace qv {
namespace {

constexpr std::size_t kNone = StrView::npos;
/// What ch() returns past the end of the source; no code point has this value.
constexpr char32_t kEnd = 0x110000;
constexpr const char* kNulInCString = "null characters in C string literals are not supported";

// ---- Characters ----

constexpr bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char32_t c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
constexpr bool is_ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::uint32_t hex_value(char32_t c) {
  if (is_digit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}

/// Rust's whitespace (Unicode Pattern_White_Space).
bool is_rust_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0x200E || c == 0x200F || c == 0x2028 ||
         c == 0x2029;
}

/// Non-ASCII code points that are neither Rust whitespace nor identifier characters: C1
/// controls, the rest of Unicode's whitespace (rustc rejects it), and invisible formatting
/// characters, which would let two different identifiers look the same.
bool is_rejected_non_ascii(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0xA0 || c == 0xAD || c == 0x61C || c == 0x1680 || c == 0x180E ||
         (c >= 0x2000 && c <= 0x200B) || (c >= 0x202A && c <= 0x202F) || (c >= 0x205F && c <= 0x206F) ||
         c == 0x3000 || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

bool is_non_ascii_ident_char(char32_t c) {
  return c >= 0x80 && c < kEnd && !is_rust_whitespace(c) && !is_rejected_non_ascii(c);
}

bool is_id_start(char32_t c) { return is_ascii_alpha(c) || c == '_' || is_non_ascii_ident_char(c); }
bool is_id_continue(char32_t c) { return is_id_start(c) || is_digit(c); }

/// Characters that lex as one Punct each (the quote of a lifetime is handled apart).
constexpr bool is_punct_char(char32_t c) {
  switch (c) {
    case '=': case '<': case '>': case '!': case '~': case '+': case '-': case '*':
    case '/': case '%': case '^': case '&': case '|': case '@': case '.': case ',':
    case ';': case ':': case '#': case '$': case '?':
      return true;
    default:
      return false;
  }
}

/// The character tests the lexer makes on every byte, by ASCII byte: most of what is lexed is
/// ASCII, and at the engine's -Og the calls behind the tests cost more than the rest of a loop.
struct AsciiTraits {
  static constexpr std::uint8_t kIdContinue = 1, kIdStart = 2, kPunct = 4, kSpace = 8;
  std::uint8_t of[128] = {};
  constexpr AsciiTraits() {
    for (char32_t c = 0; c < 128; ++c) {
      const bool start = is_ascii_alpha(c) || c == '_';
      of[c] = static_cast<std::uint8_t>((start || is_digit(c) ? kIdContinue : 0) | (start ? kIdStart : 0) |
                                        (is_punct_char(c) ? kPunct : 0) |
                                        (c == ' ' || c == '\n' || c == '\t' || c == '\r' ? kSpace : 0));
    }
  }
  /// Whether byte b is ASCII and has the trait.
  constexpr bool has(unsigned char b, std::uint8_t trait) const { return b < 0x80 && (of[b] & trait) != 0; }
};
constexpr AsciiTraits kAscii;

/// The parts joined, in one allocation: how messages are built.
Str concat(std::initializer_list<StrView> parts) {
  std::size_t n = 0;
  for (StrView p : parts) n += p.size();
  Str out;
  out.reserve(n);
  for (StrView p : parts) out += p;
  return out;
}

/// A character as rustc shows it in messages: printable ASCII as is, the rest escaped.
Str escaped_char(char32_t c) {
  if (c >= 0x20 && c <= 0x7E) return Str(1, static_cast<char>(c));
  if (c == '\t') return "\\t";
  if (c == '\n') return "\\n";
  if (c == '\r') return "\\r";
  static constexpr char kHex[] = "0123456789abcdef";
  Str digits;
  do {
    digits.insert(0, 1, kHex[c & 0xF]);
    c >>= 4;
  } while (c != 0);
  return concat({"\\u{", digits, "}"});
}

/// Decodes the multi-byte sequence at s[i]; s is valid UTF-8.
char32_t decode_multibyte(StrView s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k])); };
  const char32_t b0 = byte(0);
  if (b0 < 0xE0) return ((b0 & 0x1F) << 6) | (byte(1) & 0x3F);
  if (b0 < 0xF0) return ((b0 & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
  return ((b0 & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
}

/// Byte length of the UTF-8 sequence that starts with lead byte b.
std::size_t utf8_width(unsigned char b) { return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4; }

/// Offset of the first byte that is not part of well-formed UTF-8, or kNone.
std::size_t first_invalid_utf8(StrView s) {
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    // Eight ASCII bytes at a time: source text is mostly ASCII.
    std::uint64_t eight = 0;
    if (i + 8 <= n && (__builtin_memcpy(&eight, s.data() + i, 8), (eight & 0x8080808080808080u) == 0)) {
      i += 8;
      continue;
    }
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;  // overlong
      if (b == 0xED) hi = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;  // overlong
      if (b == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
      return i;
    }
    if (i + len > n) return i;
    const auto b1 = static_cast<unsigned char>(s[i + 1]);
    if (b1 < lo || b1 > hi) return i;
    for (std::size_t k = 2; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return i;
    i += len;
  }
  return kNone;
}

/// Source text with each CRLF turned into LF, as rustc normalizes files before lexing.
Str without_crlf(StrView text) {
  if (text.find('\r') == kNone) return Str(text);
  Str out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

/// Most `#` a raw string may be delimited by.
constexpr std::size_t kMaxRawHashes = 255;

/// `r"body"` with the fewest `#` that keep the body from closing the literal early; a body
/// that would need more `#` than a raw string may have becomes an escaped string instead.
Str doc_string_literal(StrView body) {
  std::size_t hashes = 0, run = 0;
  for (char c : body) {
    run = c == '"' ? 1 : (c == '#' && run > 0) ? run + 1 : 0;
    if (run > hashes) hashes = run;
  }
  if (hashes > kMaxRawHashes) return quote_string(body);
  Str out;
  out.reserve(body.size() + 3 + 2 * hashes);
  out += 'r';
  out.append(hashes, '#');
  out += '"';
  out += body;
  out += '"';
  out.append(hashes, '#');
  return out;
}

/// Names rustc refuses to write as `r#name`.
bool can_be_raw(StrView name) {
  return name != "_" && name != "crate" && name != "self" && name != "super" && name != "Self";
}

// ---- Literal kinds ----

/// The quoted literal forms; raw strings reuse the double-quoted ones.
enum class Quoted : std::uint8_t { Char, Byte, Str, ByteStr, CStr };

bool ascii_only(Quoted k) { return k == Quoted::Byte || k == Quoted::ByteStr; }
bool allows_high_hex(Quoted k) { return k == Quoted::Byte || k == Quoted::ByteStr || k == Quoted::CStr; }
bool allows_unicode_escape(Quoted k) { return k == Quoted::Char || k == Quoted::Str || k == Quoted::CStr; }

const char* unterminated_message(Quoted k) {
  switch (k) {
    case Quoted::Char: return "unterminated character literal";
    case Quoted::Byte: return "unterminated byte constant";
    case Quoted::Str: return "unterminated double quote string";
    case Quoted::ByteStr: return "unterminated double quote byte string";
    case Quoted::CStr: return "unterminated C string";
  }
  return "unterminated literal";
}

enum class Base : std::uint8_t { Decimal, Binary, Octal, Hex };

const char* base_name(Base b) {
  switch (b) {
    case Base::Binary: return "binary";
    case Base::Octal: return "octal";
    case Base::Hex: return "hexadecimal";
    case Base::Decimal: break;
  }
  return "decimal";
}

/// What scanning a number found, before its suffix.
struct NumberScan {
  std::size_t end = 0;
  Base base = Base::Decimal;
  bool is_float = false;
  bool empty_int = false;       ///< `0x` with no digits.
  bool empty_exponent = false;  ///< `1e` or `1e+`.
};

/// Whether a comment is documentation, and for what: `///` and `/**` outer, `//!` and `/*!` inner.
enum class DocStyle : std::uint8_t { None, Outer, Inner };

/// Running line and column over a source, advanced only forward so positions cost linear time.
struct LineTracker {
  std::size_t seen = 0;
  std::uint32_t line = 1;
  std::uint32_t col = 1;

  LineCol advance(StrView s, std::size_t to) {
    for (; seen < to; ++seen) {
      const auto b = static_cast<unsigned char>(s[seen]);
      if (b == '\n') {
        ++line;
        col = 1;
      } else if ((b & 0xC0) != 0x80) {
        ++col;
      }
    }
    return {line, col};
  }
};

// ---- The lexer ----

/// One pass over the source. Token functions take the offset where the token starts, move
/// i_ past it and return false once an error is recorded; the first error stops the lex.
class Lexer {
 public:
  Lexer(StrView source, SourceMap* map, Pos fixed, Vec<std::uint32_t>* offsets)
      : src_(source), map_(map), fixed_(fixed), offsets_(offsets) {}

  LexResult run();
  /// Reads text that rustc has already newline-normalized, as its token texts are: a CR left in a
  /// string is bare even before an LF, unless a line continuation skips it, and nothing is
  /// normalized again.
  Lexer& normalized() {
    normalized_ = true;
    return *this;
  }

 private:
  struct OpenGroup {
    std::size_t token;   ///< Index of the Open token.
    std::size_t offset;  ///< Where the delimiter is in the source.
  };

  // Cursor.
  std::size_t size() const { return src_.size(); }
  /// The code point at byte offset i, or kEnd past the end.
  char32_t ch(std::size_t i) const;
  /// Offset of the code point after the one at i (i must be inside the source).
  std::size_t after(std::size_t i) const { return i + utf8_width(static_cast<unsigned char>(src_[i])); }
  std::size_t ident_end(std::size_t i) const;
  /// Whether a punct whose next character is at i is joint.
  bool joins_next(std::size_t i) const;
  /// Where lexing starts: past a shebang line, if there is one.
  std::size_t shebang_end() const;

  // Tokens.
  /// Lexes whatever starts at i_: whitespace, a comment or one token.
  bool step();
  enum class Starts : std::uint8_t { Other, Token, Failed };
  /// Lexes the token at start if ASCII byte b starts one kind of token only: Other if it does not.
  Starts ascii_start(std::size_t start, unsigned char b);
  /// An identifier, or a literal with an `r`, `b`, `br`, `c` or `cr` prefix.
  bool word(std::size_t start);
  bool identifier(std::size_t start);
  bool raw_identifier(std::size_t start);
  /// A lifetime or a char literal.
  bool quote(std::size_t start);
  bool lifetime(std::size_t start);
  bool raw_lifetime(std::size_t start);
  bool number(std::size_t start);
  /// Literals quoted after a prefix of prefix_len bytes (`b'x'`, `c"x"`, `br#"x"#`, ...).
  bool single_quoted(std::size_t start, std::size_t prefix_len, Quoted kind);
  bool double_quoted(std::size_t start, std::size_t prefix_len, Quoted kind);
  bool raw_quoted(std::size_t start, std::size_t prefix_len, Quoted kind);
  bool punct(std::size_t start);
  bool open(std::size_t start, Delim d);
  bool close(std::size_t start, Delim d);

  // Comments.
  DocStyle line_comment_style(std::size_t start) const;
  DocStyle block_comment_style(std::size_t start) const;
  std::size_t block_comment_end(std::size_t start) const;
  bool line_comment(std::size_t start);
  bool block_comment(std::size_t start);
  /// Emits the attribute for the doc comment at start whose text is [begin, end).
  bool doc_comment(std::size_t start, std::size_t begin, std::size_t end, DocStyle style, bool block);

  // Scanning and checking literal bodies.
  NumberScan scan_number(std::size_t start) const;
  bool eat_digits(std::size_t& i, bool hex) const;
  bool eat_exponent(std::size_t& i) const;
  bool check_number(std::size_t start, const NumberScan& num);
  /// Offset of the quote closing a body that starts at i, or kNone when there is none.
  std::size_t single_quote_end(std::size_t i) const;
  std::size_t double_quote_end(std::size_t i) const;
  std::size_t raw_quote_end(std::size_t i, std::size_t hashes) const;
  /// Validate a literal body [begin, end) as rustc does, escapes included.
  bool check_char_body(std::size_t start, std::size_t begin, std::size_t end, Quoted kind);
  bool check_string_body(std::size_t begin, std::size_t end, Quoted kind);
  bool check_raw_body(std::size_t begin, std::size_t end, Quoted kind);
  bool check_escape(std::size_t& i, std::size_t end, Quoted kind);
  bool check_hex_escape(std::size_t at, std::size_t& i, std::size_t end, Quoted kind);
  bool check_unicode_escape(std::size_t at, std::size_t& i, std::size_t end, Quoted kind);
  /// Emits the literal from start through its body (ending at body_end) and any suffix.
  bool finish_literal(std::size_t start, std::size_t body_end);

  // Output. Token texts are views into the stream's own copy of the source, which run() keeps
  // first, so emitting a word copies no text.
  /// A fresh map entry for the source offset, or the fixed pos without a map.
  Pos pos_of(std::size_t offset) { return map_ ? mapped_pos(offset) : fixed_; }
  Pos mapped_pos(std::size_t offset);
  /// Appends a token that starts at byte `at`, marked from_input when there is a map, for the caller to fill in.
  Token& emit(TokenKind kind, Pos pos, std::size_t at);
  /// Opens a group at byte `at`; returns the index of its Open token.
  std::size_t emit_open(Delim d, Pos pos, std::size_t at);
  /// Closes the group whose Open token is at `open`: the Close takes the group's delimiter and pos.
  void emit_close(std::size_t open, std::size_t at);
  /// An identifier at the position of byte `at` whose text starts at byte `text_at`: a
  /// lifetime's name takes its quote's position, but callers match offsets against the text.
  void emit_ident(std::size_t at, StrView name, bool raw, std::size_t text_at);
  void emit_ident(std::size_t at, StrView name, bool raw) { emit_ident(at, name, raw, at); }
  void emit_punct(std::size_t at, char c, bool joint);
  void emit_literal(std::size_t at, StrView text);
  void emit_doc_attribute(std::size_t at, DocStyle style, StrView body);
  /// Records the first error; always returns false.
  bool fail(std::size_t at, Str message);
  /// Whether the CR at i ends a line that rustc would normalize to LF.
  bool crlf(std::size_t i, std::size_t end) const { return !normalized_ && i + 1 < end && src_[i + 1] == '\n'; }

  StrView src_;
  SourceMap* map_;
  Pos fixed_;
  Vec<std::uint32_t>* offsets_;
  std::size_t i_ = 0;
  TokenStream out_;
  Vec<Token>& tokens_ = out_.raw_tokens();
  Vec<OpenGroup> open_;
  LineTracker tracker_;
  bool normalized_ = false;
  bool failed_ = false;
  Str error_message_;
  std::size_t error_offset_ = 0;
};

char32_t Lexer::ch(std::size_t i) const {
  if (i >= src_.size()) return kEnd;
  const auto b = static_cast<unsigned char>(src_[i]);
  return b < 0x80 ? b : decode_multibyte(src_, i);
}

std::size_t Lexer::ident_end(std::size_t i) const {
  const char* s = src_.data();
  const std::size_t n = src_.size();
  while (i < n) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if ((kAscii.of[b] & AsciiTraits::kIdContinue) == 0) break;
      ++i;
    } else {
      if (!is_non_ascii_ident_char(decode_multibyte(src_, i))) break;
      i += utf8_width(b);
    }
  }
  return i;
}

// Spacing::Joint in rustc: the next token is an operator punct with nothing between. A
// lifetime or char literal is not one, and `//` or `/*` starts a comment.
bool Lexer::joins_next(std::size_t i) const {
  if (i >= size() || !kAscii.has(static_cast<unsigned char>(src_[i]), AsciiTraits::kPunct)) return false;
  return !(src_[i] == '/' && (ch(i + 1) == '/' || ch(i + 1) == '*'));
}

// `#!` at the start is a shebang line unless `[` follows (past whitespace and ordinary
// comments), which makes it an inner attribute.
std::size_t Lexer::shebang_end() const {
  if (src_.substr(0, 2) != "#!") return 0;
  std::size_t i = 2;
  while (i < size()) {
    const char32_t c = ch(i);
    if (is_rust_whitespace(c)) {
      i = after(i);
    } else if (c == '/' && ch(i + 1) == '/' && line_comment_style(i) == DocStyle::None) {
      i = src_.find('\n', i);
      if (i == kNone) i = size();
    } else if (c == '/' && ch(i + 1) == '*' && block_comment_style(i) == DocStyle::None) {
      i = block_comment_end(i);
      if (i == kNone) i = size();
    } else {
      break;
    }
  }
  if (ch(i) == '[') return 0;
  const std::size_t line_end = src_.find('\n');
  return line_end == kNone ? size() : line_end;
}

LexResult Lexer::run() {
  const std::size_t map_size = map_ ? map_->entries.size() : 0;
  if (src_.substr(0, 3) == "\xEF\xBB\xBF") src_.remove_prefix(3);
  out_.reserve(src_.size() / 3 + 8, src_.size());
  if (offsets_) offsets_->reserve(offsets_->size() + src_.size() / 3 + 8);
  src_ = out_.keep_text(src_);  // what the tokens' texts view; offsets stay the same
  if (src_.find('\r') == kNone) normalized_ = true;  // without a CR there is nothing to normalize
  if (const std::size_t bad = first_invalid_utf8(src_); bad != kNone) {
    fail(bad, "invalid UTF-8 in source");
  } else {
    i_ = shebang_end();
    while (i_ < size() && step()) {
    }
    if (!failed_ && !open_.empty()) {
      const OpenGroup& g = open_.back();
      fail(g.offset, concat({"unclosed delimiter `", src_.substr(g.offset, 1), "`"}));
    }
  }
  LexResult result;
  if (failed_) {
    // A failed lex leaves neither half-built groups nor positions behind.
    result.ok = false;
    result.error = {std::move(error_message_), LineTracker{}.advance(src_, error_offset_)};
    if (map_) map_->entries.resize(map_size);
    return result;
  }
  // A whole file's tokens stay for as long as its expansion runs: not with the room reserved for more.
  Vec<Token>& tokens = out_.raw_tokens();
  if (tokens.size() > 4096 && tokens.capacity() > tokens.size() + tokens.size() / 4) tokens.shrink_to_fit();
  result.tokens = std::move(out_);
  return result;
}

bool Lexer::step() {
  const char* s = src_.data();
  const std::size_t n = src_.size();
  std::size_t start = i_;
  while (start < n && kAscii.has(static_cast<unsigned char>(s[start]), AsciiTraits::kSpace)) ++start;
  i_ = start;
  if (start >= n) return true;
  // Most tokens are ASCII words and puncts: no code point to decode, no other start to rule out.
  const auto b = static_cast<unsigned char>(s[start]);
  if (kAscii.has(b, AsciiTraits::kIdStart)) return word(start);
  if (b != '/' && kAscii.has(b, AsciiTraits::kPunct)) return punct(start);
  if (const Starts ascii = ascii_start(start, b); ascii != Starts::Other) return ascii == Starts::Token;
  const char32_t c = ch(start);
  if (is_rust_whitespace(c)) {
    i_ = after(start);
    return true;
  }
  if (c == '/' && ch(start + 1) == '/') return line_comment(start);
  if (c == '/' && ch(start + 1) == '*') return block_comment(start);
  if (is_id_start(c)) return word(start);
  if (is_punct_char(c)) return punct(start);
  return fail(start, concat({"unknown start of token: ", escaped_char(c)}));
}

// Delimiters, numbers and quotes, which no other token starts with.
Lexer::Starts Lexer::ascii_start(std::size_t start, unsigned char b) {
  bool lexed = false;
  switch (b) {
    case '\'': lexed = quote(start); break;
    case '"': lexed = double_quoted(start, 0, Quoted::Str); break;
    case '(': lexed = open(start, Delim::Paren); break;
    case '[': lexed = open(start, Delim::Bracket); break;
    case '{': lexed = open(start, Delim::Brace); break;
    case ')': lexed = close(start, Delim::Paren); break;
    case ']': lexed = close(start, Delim::Bracket); break;
    case '}': lexed = close(start, Delim::Brace); break;
    default:
      if (!is_digit(b)) return Starts::Other;
      lexed = number(start);
  }
  return lexed ? Starts::Token : Starts::Failed;
}

// ---- Identifiers, lifetimes and prefixed literals ----

bool Lexer::word(std::size_t start) {
  const char first = src_[start];
  if (first == 'r') {
    const char32_t next = ch(start + 1);
    if (next == '#' && is_id_start(ch(start + 2))) return raw_identifier(start);
    if (next == '#' || next == '"') return raw_quoted(start, 1, Quoted::Str);
  } else if (first == 'b' || first == 'c') {
    const Quoted kind = first == 'b' ? Quoted::ByteStr : Quoted::CStr;
    const char32_t next = ch(start + 1);
    if (first == 'b' && next == '\'') return single_quoted(start, 1, Quoted::Byte);
    if (next == '"') return double_quoted(start, 1, kind);
    if (next == 'r' && (ch(start + 2) == '"' || ch(start + 2) == '#')) return raw_quoted(start, 2, kind);
  }
  return identifier(start);
}

// Since Rust 2021 an identifier directly followed by `#`, `"` or `'` is a reserved prefix.
bool Lexer::identifier(std::size_t start) {
  const std::size_t end = ident_end(start);  // the first character continues an identifier too
  const StrView name(src_.data() + start, end - start);
  const char next = end < size() ? src_[end] : '\0';  // the prefix marks are ASCII: no need to decode
  if (next == '#' || next == '"' || next == '\'')
    return fail(start, concat({"prefix `", name, "` is unknown"}));
  emit_ident(start, name, false, start);
  i_ = end;
  return true;
}

bool Lexer::raw_identifier(std::size_t start) {
  const std::size_t name_start = start + 2;
  const std::size_t end = ident_end(after(name_start));
  const StrView name = src_.substr(name_start, end - name_start);
  if (!can_be_raw(name)) return fail(start, concat({"`", name, "` cannot be a raw identifier"}));
  emit_ident(start, name, true);
  i_ = end;
  return true;
}

// A quote starts a lifetime when an identifier character (or a digit, for a better
// error) follows and the character after that is not a closing quote. A lifetime is one
// token to rustc, so both of its halves take the position of the quote.
bool Lexer::quote(std::size_t start) {
  const std::size_t first_at = start + 1;
  const char32_t first = ch(first_at);
  if (first == kEnd) return single_quoted(start, 0, Quoted::Char);
  const std::size_t second_at = after(first_at);
  const char32_t second = ch(second_at);
  if (second == '\'' || !(is_id_start(first) || is_digit(first)))
    return single_quoted(start, 0, Quoted::Char);
  if (first == 'r' && second == '#' && is_id_start(ch(second_at + 1))) return raw_lifetime(start);
  return lifetime(start);
}

bool Lexer::lifetime(std::size_t start) {
  const std::size_t name_start = start + 1;
  const std::size_t end = ident_end(after(name_start));
  const StrView name = src_.substr(name_start, end - name_start);
  const char32_t next = ch(end);
  if (next == '\'') return fail(start, "character literal may only contain one codepoint");
  if (is_digit(ch(name_start))) return fail(start, "lifetimes cannot start with a number");
  if (next == '#') return fail(start, concat({"prefix `'", name, "` is unknown"}));
  emit_punct(start, '\'', true);
  emit_ident(start, name, false, name_start);
  i_ = end;
  return true;
}

bool Lexer::raw_lifetime(std::size_t start) {
  const std::size_t name_start = start + 3;
  const std::size_t end = ident_end(after(name_start));
  const StrView name = src_.substr(name_start, end - name_start);
  if (ch(end) == '\'') return fail(start, "character literal may only contain one codepoint");
  if (!can_be_raw(name)) return fail(start, concat({"`", name, "` cannot be a raw lifetime"}));
  emit_punct(start, '\'', true);
  emit_ident(start, name, true, start + 1);  // the text starts at `r#`
  i_ = end;
  return true;
}

// ---- Numbers ----

bool Lexer::number(std::size_t start) {
  const NumberScan num = scan_number(start);
  if (!check_number(start, num)) return false;
  return finish_literal(start, num.end);
}

// `1.` is a float only when what follows cannot continue an expression: `1..2` is a range,
// `1.foo` a field or method, `2.e3` a field named e3. Binary and octal take any decimal
// digit here; check_number rejects the ones out of range.
NumberScan Lexer::scan_number(std::size_t start) const {
  NumberScan num;
  std::size_t i = start + 1;
  const char32_t prefix = ch(i);
  if (src_[start] == '0' && (prefix == 'b' || prefix == 'o' || prefix == 'x')) {
    num.base = prefix == 'b' ? Base::Binary : prefix == 'o' ? Base::Octal : Base::Hex;
    ++i;
    if (!eat_digits(i, num.base == Base::Hex)) {
      num.empty_int = true;
      num.end = i;
      return num;
    }
  } else {
    eat_digits(i, false);
  }
  const char32_t c = ch(i);
  if (c == '.' && ch(i + 1) != '.' && !is_id_start(ch(i + 1))) {
    num.is_float = true;
    ++i;
    if (is_digit(ch(i))) {
      eat_digits(i, false);
      if (ch(i) == 'e' || ch(i) == 'E') {
        ++i;
        num.empty_exponent = !eat_exponent(i);
      }
    }
  } else if (c == 'e' || c == 'E') {
    num.is_float = true;
    ++i;
    num.empty_exponent = !eat_exponent(i);
  }
  num.end = i;
  return num;
}

/// Skips digits and `_`; true when there was at least one digit.
bool Lexer::eat_digits(std::size_t& i, bool hex) const {
  bool any = false;
  for (; i < size(); ++i) {
    const char32_t c = ch(i);
    if (c == '_') continue;
    if (!(hex ? is_hex_digit(c) : is_digit(c))) break;
    any = true;
  }
  return any;
}

bool Lexer::eat_exponent(std::size_t& i) const {
  if (ch(i) == '+' || ch(i) == '-') ++i;
  return eat_digits(i, false);
}

bool Lexer::check_number(std::size_t start, const NumberScan& num) {
  if (num.empty_int) return fail(start, "no valid digits found for number");
  if (num.is_float) {
    if (num.empty_exponent) return fail(start, "expected at least one digit in exponent");
    if (num.base != Base::Decimal)
      return fail(start, Str(base_name(num.base)) + " float literal is not supported");
    return true;
  }
  if (num.base == Base::Binary || num.base == Base::Octal) {
    const char last = num.base == Base::Binary ? '1' : '7';
    for (std::size_t i = start + 2; i < num.end; ++i) {
      if (src_[i] != '_' && src_[i] > last)
        return fail(i,
                    concat({"invalid digit for a base ", num.base == Base::Binary ? "2" : "8", " literal"}));
    }
  }
  return true;
}

// ---- Quoted literals ----

bool Lexer::single_quoted(std::size_t start, std::size_t prefix_len, Quoted kind) {
  const std::size_t begin = start + prefix_len + 1;
  const std::size_t close_at = single_quote_end(begin);
  if (close_at == kNone) return fail(begin - 1, unterminated_message(kind));  // at the quote
  if (!check_char_body(start, begin, close_at, kind)) return false;
  return finish_literal(start, close_at + 1);
}

bool Lexer::double_quoted(std::size_t start, std::size_t prefix_len, Quoted kind) {
  const std::size_t begin = start + prefix_len + 1;
  const std::size_t close_at = double_quote_end(begin);
  if (close_at == kNone) return fail(begin - 1, unterminated_message(kind));  // at the quote
  if (!check_string_body(begin, close_at, kind)) return false;
  return finish_literal(start, close_at + 1);
}

// Extra `#` after the closing ones are not part of the literal: `r#"a"##` is a literal and `#`.
bool Lexer::raw_quoted(std::size_t start, std::size_t prefix_len, Quoted kind) {
  std::size_t i = start + prefix_len;
  std::size_t hashes = 0;
  for (; i < size() && src_[i] == '#'; ++i) ++hashes;
  if (i >= size()) return fail(start, "unterminated raw string");
  if (src_[i] != '"')
    return fail(i, concat({"found invalid character; only `#` is allowed in raw string delimitation: ",
                           escaped_char(ch(i))}));
  const std::size_t begin = i + 1;
  const std::size_t close_at = raw_quote_end(begin, hashes);
  if (close_at == kNone) return fail(start, "unterminated raw string");
  if (hashes > kMaxRawHashes)
    return fail(start, concat({"too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols, "
                               "but found ",
                               decimal(hashes)}));
  if (!check_raw_body(begin, close_at, kind)) return false;
  return finish_literal(start, close_at + 1 + hashes);
}

// Where a char or byte literal whose body starts at i closes. Like rustc, a newline not
// followed by a quote, or a `/` (likely a comment), means the quote was never closed.
std::size_t Lexer::single_quote_end(std::size_t i) const {
  if (i < size() && src_[i] != '\\' && ch(after(i)) == '\'') return after(i);
  while (i < size()) {
    const char c = src_[i];
    if (c == '\'') return i;
    if (c == '/' || (c == '\n' && ch(i + 1) != '\'')) return kNone;
    if (c == '\\') {
      i = after(i);
      if (i >= size()) return kNone;
    }
    i = after(i);
  }
  return kNone;
}

// By hand: find_first_of looks for each byte in the set with a call of its own.
std::size_t Lexer::double_quote_end(std::size_t i) const {
  const char* s = src_.data();
  const std::size_t n = src_.size();
  for (; i < n; ++i) {
    if (s[i] == '"') return i;
    if (s[i] == '\\' && i + 1 < n && (s[i + 1] == '\\' || s[i + 1] == '"')) ++i;
  }
  return kNone;
}

std::size_t Lexer::raw_quote_end(std::size_t i, std::size_t hashes) const {
  while (true) {
    const std::size_t q = src_.find('"', i);
    if (q == kNone) return kNone;
    std::size_t found = 0;
    while (found < hashes && q + 1 + found < size() && src_[q + 1 + found] == '#') ++found;
    if (found == hashes) return q;
    i = q + 1;
  }
}

bool Lexer::check_char_body(std::size_t start, std::size_t begin, std::size_t end, Quoted kind) {
  if (begin == end) return fail(start, "empty character literal");
  const char* what = kind == Quoted::Byte ? "byte" : "character";
  std::size_t i = begin;
  const char32_t c = ch(i);
  if (c == '\\') {
    if (!check_escape(i, end, kind)) return false;
  } else if (c == '\n' || c == '\t' || c == '\r' || c == '\'') {
    return fail(i, concat({what, " constant must be escaped: `", escaped_char(c), "`"}));
  } else if (c >= 0x80 && ascii_only(kind)) {
    return fail(i, "non-ASCII character in byte literal");
  } else {
    i = after(i);
  }
  if (i != end) return fail(start, "character literal may only contain one codepoint");
  return true;
}

bool Lexer::check_string_body(std::size_t begin, std::size_t end, Quoted kind) {
  for (std::size_t i = begin; i < end;) {
    const auto b = static_cast<unsigned char>(src_[i]);
    if (b == '\\') {
      const bool newline = src_[i + 1] == '\n' || (src_[i + 1] == '\r' && crlf(i + 1, end));
      if (!newline) {
        if (!check_escape(i, end, kind)) return false;
        continue;
      }
      // A line continuation skips the newline and the ASCII whitespace after it.
      for (++i; i < end && (src_[i] == ' ' || src_[i] == '\t' || src_[i] == '\n' || src_[i] == '\r');) ++i;
      continue;
    }
    if (b == '\r' && !crlf(i, end)) return fail(i, "bare CR not allowed in string, use `\\r` instead");
    if (b >= 0x80 && ascii_only(kind)) return fail(i, "non-ASCII character in byte string literal");
    if (b == 0 && kind == Quoted::CStr) return fail(i, kNulInCString);
    ++i;
  }
  return true;
}

bool Lexer::check_raw_body(std::size_t begin, std::size_t end, Quoted kind) {
  for (std::size_t i = begin; i < end; ++i) {
    const auto b = static_cast<unsigned char>(src_[i]);
    if (b == '\r' && !crlf(i, end)) return fail(i, "bare CR not allowed in raw string");
    if (b >= 0x80 && ascii_only(kind)) return fail(i, "non-ASCII character in raw byte string literal");
    if (b == 0 && kind == Quoted::CStr) return fail(i, kNulInCString);
  }
  return true;
}

/// Checks the escape whose backslash is at i and moves i past it.
bool Lexer::check_escape(std::size_t& i, std::size_t end, Quoted kind) {
  const std::size_t at = i++;
  if (i >= end) return fail(at, "invalid trailing slash in literal");
  const char32_t c = ch(i);
  switch (c) {
    case 'n': case 'r': case 't': case '\\': case '\'': case '"':
      ++i;
      return true;
    case '0':
      if (kind == Quoted::CStr) return fail(at, kNulInCString);
      ++i;
      return true;
    case 'x': return check_hex_escape(at, i, end, kind);
    case 'u': return check_unicode_escape(at, i, end, kind);
    default:
      return fail(i, concat({ascii_only(kind) ? "unknown byte escape: `" : "unknown character escape: `",
                             escaped_char(c), "`"}));
  }
}

bool Lexer::check_hex_escape(std::size_t at, std::size_t& i, std::size_t end, Quoted kind) {
  std::uint32_t value = 0;
  for (int digit = 0; digit < 2; ++digit) {
    ++i;
    if (i >= end) return fail(at, "numeric character escape is too short");
    const char32_t c = ch(i);
    if (!is_hex_digit(c))
      return fail(i, concat({"invalid character in numeric character escape: `", escaped_char(c), "`"}));
    value = value * 16 + hex_value(c);
  }
  ++i;
  if (value > 0x7F && !allows_high_hex(kind)) return fail(at, "out of range hex escape");
  if (value == 0 && kind == Quoted::CStr) return fail(at, kNulInCString);
  return true;
}

bool Lexer::check_unicode_escape(std::size_t at, std::size_t& i, std::size_t end, Quoted kind) {
  ++i;
  if (i >= end || src_[i] != '{') return fail(at, "incorrect unicode escape sequence");
  ++i;
  if (i >= end) return fail(at, "unterminated unicode escape");
  char32_t c = ch(i);
  if (c == '_') return fail(i, "invalid start of unicode escape: `_`");
  if (c == '}') return fail(at, "empty unicode escape");
  std::uint32_t value = 0;
  int digits = 0;
  while (c != '}') {
    if (c != '_') {
      if (!is_hex_digit(c))
        return fail(i, concat({"invalid character in unicode escape: `", escaped_char(c), "`"}));
      if (++digits <= 6) value = value * 16 + hex_value(c);
    }
    ++i;
    if (i >= end) return fail(at, "unterminated unicode escape");
    c = ch(i);
  }
  ++i;
  if (digits > 6) return fail(at, "overlong unicode escape");
  if (!allows_unicode_escape(kind)) return fail(at, "unicode escape in byte string");
  if (value > 0x10FFFF) return fail(at, "invalid unicode character escape: must be at most 10FFFF");
  if (value >= 0xD800 && value <= 0xDFFF)
    return fail(at, "invalid unicode character escape: must not be a surrogate");
  if (value == 0 && kind == Quoted::CStr) return fail(at, kNulInCString);
  return true;
}

// A suffix is any identifier, but rustc rejects `_` alone.
bool Lexer::finish_literal(std::size_t start, std::size_t body_end) {
  const std::size_t end = is_id_start(ch(body_end)) ? ident_end(after(body_end)) : body_end;
  if (end == body_end + 1 && src_[body_end] == '_')
    return fail(body_end, "underscore literal suffix is not allowed");
  emit_literal(start, src_.substr(start, end - start));
  i_ = end;
  return true;
}

// ---- Punctuation and delimiters ----

bool Lexer::punct(std::size_t start) {
  emit_punct(start, src_[start], joins_next(start + 1));
  i_ = start + 1;
  return true;
}

bool Lexer::open(std::size_t start, Delim d) {
  open_.push_back({emit_open(d, pos_of(start), start), start});
  i_ = start + 1;
  return true;
}

bool Lexer::close(std::size_t start, Delim d) {
  const StrView shown = src_.substr(start, 1);
  if (open_.empty()) return fail(start, concat({"unexpected closing delimiter `", shown, "`"}));
  if (tokens_[open_.back().token].delim != d)
    return fail(start, concat({"mismatched closing delimiter `", shown, "`"}));
  pos_of(start);  // the closing delimiter has its own map entry; the token shares the group's pos
  emit_close(open_.back().token, start);
  open_.pop_back();
  i_ = start + 1;
  return true;
}

// ---- Comments ----

DocStyle Lexer::line_comment_style(std::size_t start) const {
  const char32_t c = ch(start + 2);
  if (c == '!') return DocStyle::Inner;
  if (c == '/' && ch(start + 3) != '/') return DocStyle::Outer;
  return DocStyle::None;
}

DocStyle Lexer::block_comment_style(std::size_t start) const {
  const char32_t c = ch(start + 2);
  if (c == '!') return DocStyle::Inner;
  if (c == '*' && ch(start + 3) != '*' && ch(start + 3) != '/') return DocStyle::Outer;
  return DocStyle::None;
}

/// Offset just past the `*/` that closes the (nested) block comment at start, or kNone.
std::size_t Lexer::block_comment_end(std::size_t start) const {
  std::size_t depth = 1;
  std::size_t i = start + 2;
  while (true) {
    const std::size_t j = src_.find_first_of("/*", i);
    if (j == kNone || j + 1 >= size()) return kNone;
    if (src_[j] == '/' && src_[j + 1] == '*') {
      ++depth;
      i = j + 2;
    } else if (src_[j] == '*' && src_[j + 1] == '/') {
      if (--depth == 0) return j + 2;
      i = j + 2;
    } else {
      i = j + 1;
    }
  }
}

bool Lexer::line_comment(std::size_t start) {
  std::size_t end = src_.find('\n', start);
  const bool at_newline = end != kNone;
  if (!at_newline) end = size();
  i_ = end;
  const DocStyle style = line_comment_style(start);
  if (style == DocStyle::None) return true;
  if (at_newline && end > start + 3 && src_[end - 1] == '\r') --end;  // CRLF
  return doc_comment(start, start + 3, end, style, false);
}

bool Lexer::block_comment(std::size_t start) {
  const DocStyle style = block_comment_style(start);
  const std::size_t end = block_comment_end(start);
  if (end == kNone)
    return fail(start,
                style == DocStyle::None ? "unterminated block comment" : "unterminated block doc-comment");
  i_ = end;
  if (style == DocStyle::None) return true;
  return doc_comment(start, start + 3, end - 2, style, true);
}

bool Lexer::doc_comment(std::size_t start, std::size_t begin, std::size_t end, DocStyle style, bool block) {
  const StrView body = src_.substr(begin, end - begin);
  for (std::size_t i = body.find('\r'); i != kNone; i = body.find('\r', i + 1)) {
    if (!(i + 1 < body.size() && body[i + 1] == '\n'))
      return fail(begin + i,
                  block ? "bare CR not allowed in block doc-comment" : "bare CR not allowed in doc-comment");
  }
  emit_doc_attribute(start, style, without_crlf(body));
  return true;
}

// ---- Output ----

Pos Lexer::mapped_pos(std::size_t offset) { return map_->add(tracker_.advance(src_, offset)); }

Token& Lexer::emit(TokenKind kind, Pos pos, std::size_t at) {
  Token& t = tokens_.emplace_back();
  t.kind = kind;
  t.pos = pos;
  t.from_input = map_ != nullptr;
  if (offsets_) offsets_->push_back(static_cast<std::uint32_t>(at));
  return t;
}

std::size_t Lexer::emit_open(Delim d, Pos pos, std::size_t at) {
  emit(TokenKind::Open, pos, at).delim = d;
  return tokens_.size() - 1;
}

void Lexer::emit_close(std::size_t open, std::size_t at) {
  const Delim d = tokens_[open].delim;  // read before the push may move the tokens
  emit(TokenKind::Close, tokens_[open].pos, at).delim = d;
  tokens_[open].extent = static_cast<std::uint32_t>(tokens_.size() - open);
}

void Lexer::emit_ident(std::size_t at, StrView name, bool raw, std::size_t text_at) {
  Token& t = emit(TokenKind::Ident, pos_of(at), text_at);
  t.raw = raw;
  t.text = name;
}

void Lexer::emit_punct(std::size_t at, char c, bool joint) {
  Token& t = emit(TokenKind::Punct, pos_of(at), at);
  t.punct = c;
  t.joint = joint;
}

void Lexer::emit_literal(std::size_t at, StrView text) {
  const Pos pos = pos_of(at);
  const TokenText kept = normalized_ || text.find('\r') == kNone ? TokenText(text) : out_.keep_text(without_crlf(text));
  emit(TokenKind::Literal, pos, at).text = kept;
}

// `#[doc = r"body"]`, or `#![...]` for inner docs; every token takes the comment's position.
void Lexer::emit_doc_attribute(std::size_t at, DocStyle style, StrView body) {
  const bool inner = style == DocStyle::Inner;
  emit_punct(at, '#', inner);
  if (inner) emit_punct(at, '!', false);
  const std::size_t group = emit_open(Delim::Bracket, pos_of(at), at);
  emit_ident(at, out_.keep_text("doc"), false);
  emit_punct(at, '=', false);
  const Pos pos = pos_of(at);
  emit(TokenKind::Literal, pos, at).text = out_.keep_text(doc_string_literal(body));
  pos_of(at);  // the closing bracket's map entry
  emit_close(group, at);
}

bool Lexer::fail(std::size_t at, Str message) {
  if (!failed_) {
    failed_ = true;
    error_message_ = std::move(message);
    error_offset_ = at;
  }
  return false;
}

}  // namespace

LexResult lex(StrView source, SourceMap* map, Pos fixed, Vec<std::uint32_t>* offsets) {
  return Lexer(source, map, fixed, offsets).run();
}

// Checked by hand rather than by lexing: it runs once per identifier of every macro input.
namespace {

/// A name of ASCII letters, digits and `_`, the usual kind, which needs no decoding.
bool is_plain_ascii_name(StrView name) {
  if (!kAscii.has(static_cast<unsigned char>(name[0]), AsciiTraits::kIdStart)) return false;
  for (const char c : name)
    if (!kAscii.has(static_cast<unsigned char>(c), AsciiTraits::kIdContinue)) return false;
  return true;
}

/// Decimal digits only, the usual integer literal, which needs no lexer.
bool is_decimal_digits(StrView text) {
  for (const char c : text)
    if (!is_digit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

bool is_identifier(StrView name, bool raw) {
  if (name.empty()) return false;
  if (!raw && is_plain_ascii_name(name)) return true;
  if (first_invalid_utf8(name) != kNone) return false;
  for (std::size_t i = 0; i < name.size(); i += utf8_width(static_cast<unsigned char>(name[i]))) {
    const auto b = static_cast<unsigned char>(name[i]);
    const char32_t c = b < 0x80 ? b : decode_multibyte(name, i);
    if (!(i == 0 ? is_id_start(c) : is_id_continue(c))) return false;
  }
  return !raw || can_be_raw(name);
}

bool is_literal(StrView text) {
  if (!text.empty() && is_decimal_digits(text)) return true;
  if (!text.empty() && text[0] == '-') {
    text.remove_prefix(1);
    if (text.empty() || !is_digit(static_cast<unsigned char>(text[0]))) return false;
  }
  if (text.empty()) return false;
  LexResult r = Lexer(text, nullptr, kCallSite, nullptr).normalized().run();
  return r.ok && r.tokens.size() == 1 && r.tokens[0].kind == TokenKind::Literal && r.tokens[0].text == text;
}

}  // namespace qv
