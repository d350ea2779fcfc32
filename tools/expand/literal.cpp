// Literal unescaping: the value of a Rust string literal's source text, as rustc reads it.
#include "literal.h"

#include <cstdint>

namespace qv::expand {
namespace {

// Turns the source text of a Rust string literal into the bytes it stands for, or nullopt when it
// cannot be decoded. Text starting with r takes the raw path, which copies what lies between the
// matching delimiters; other text is walked once, plain bytes copied and each backslash handed to
// the escape decoder. The decoder shares the walk's index and output string, so on success it must
// leave the index just past what it consumed. The UTF-8 encoder checks no range itself and relies
// on the decoder for that.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> unescape_raw(std::string_view lit) {
  std::size_t hashes = 0;
  std::size_t i = 1;
  while (i < lit.size() && lit[i] == '#') ++hashes, ++i;
  if (i >= lit.size() || lit[i] != '"') return std::nullopt;
  // `"` and the hashes, built in place: GCC 12 reports a false -Wrestrict for
  // `"\"" + std::string(hashes, '#')` once it is inlined.
  std::string closing(hashes + 1, '#');
  closing[0] = '"';
  // Searching from the end lets the contents hold quotes with fewer hashes after them: r##"a"#b"##
  // gives a"#b.
  std::size_t close = lit.rfind(closing);
  // Without hashes the opening quote can match itself, as in r" alone, so the match must lie past
  // it.
  if (close == std::string_view::npos || close <= i) return std::nullopt;
  return std::string(lit.substr(i + 1, close - i - 1));
}

/// Decodes the escape at body[i] (just after the backslash); advances i past it.
bool decode_escape(std::string_view body, std::size_t& i, std::string& out) {
  char c = body[i++];
  switch (c) {
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case '0': out += '\0'; return true;
    case '\\': case '\'': case '"': out += c; return true;
    case '\n':  // line continuation: skip the following whitespace
      while (i < body.size() && (body[i] == ' ' || body[i] == '\t' || body[i] == '\n' || body[i] == '\r')) ++i;
      return true;
    case 'x': {
      if (i + 2 > body.size()) return false;
      int hi = hex_value(body[i]);
      int lo = hex_value(body[i + 1]);
      // The high digit stops at 7 because \x in a string covers ASCII only: \x7F passes, \x80
      // fails.
      if (hi < 0 || lo < 0 || hi > 7) return false;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
      return true;
    }
    case 'u': {
      if (i >= body.size() || body[i] != '{') return false;
      std::uint32_t cp = 0;
      std::size_t digits = 0;
      for (++i; i < body.size() && body[i] != '}'; ++i) {
        if (body[i] == '_') continue;
        int h = hex_value(body[i]);
        // Underscores are skipped before the count, so 1_F600 has five digits. Six hex digits fill
        // 24 bits at most, so cp cannot overflow.
        if (h < 0 || ++digits > 6) return false;
        cp = cp * 16 + static_cast<std::uint32_t>(h);
      }
      if (i >= body.size() || digits == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
      ++i;
      append_utf8(out, cp);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

std::optional<std::string> unescape_string_literal(std::string_view lit) {
  if (!lit.empty() && lit[0] == 'r') return unescape_raw(lit);
  if (lit.size() < 2 || lit[0] != '"') return std::nullopt;
  std::size_t close = lit.rfind('"');
  // The only quote is then the opening one, and close - 1 below would wrap around.
  if (close == 0) return std::nullopt;
  std::string_view body = lit.substr(1, close - 1);
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size();) {
    if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') {
      ++i;  // CRLF inside a literal reads as LF
      continue;
    }
    if (body[i] != '\\') {
      out += body[i++];
      continue;
    }
    ++i;
    // The bounds check must come first: the decoder reads body[i] unchecked.
    if (i >= body.size() || !decode_escape(body, i, out)) return std::nullopt;
  }
  return out;
}

}  // namespace qv::expand
