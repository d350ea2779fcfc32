// Wire format between the proc-macro bridge and the engine.
#include "wire.h"

#include <cstring>
#include <string_view>

#include "syntax/code_writer.h"
#include "syntax/lexer.h"

namespace qv::wire {
namespace {

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t len) : p_(data), end_(data + len) {}
  bool done() const { return p_ == end_; }
  bool u8(std::uint8_t& v) {
    if (p_ == end_) return false;
    v = *p_++;
    return true;
  }
  bool u32(std::uint32_t& v) {
    if (end_ - p_ < 4) return false;
    v = static_cast<std::uint32_t>(p_[0]) | static_cast<std::uint32_t>(p_[1]) << 8 |
        static_cast<std::uint32_t>(p_[2]) << 16 | static_cast<std::uint32_t>(p_[3]) << 24;
    p_ += 4;
    return true;
  }
  bool bytes(TokenText& s) {
    std::uint32_t n = 0;
    if (!u32(n) || static_cast<std::size_t>(end_ - p_) < n) return false;
    s = TokenText(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return true;
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

/// The characters rustc hands over as one Punct each.
constexpr std::string_view kPuncts = "=<>!~+-*/%^&|@.,;:#$?'";

bool is_punct_byte(std::uint8_t c) {
  return kPuncts.find(static_cast<char>(c)) != std::string_view::npos;
}

// Token texts are checked here: the engine prints them into source text for rustc, where
// an identifier `a b` would turn into two tokens.
bool read_token(Reader& r, std::uint8_t kind, Token& t) {
  std::uint8_t b = 0;
  switch (kind) {
    case 0:
      t.kind = TokenKind::Ident;
      if (!r.u8(b) || !r.u32(t.pos) || !r.bytes(t.text)) return false;
      t.raw = b != 0;
      return is_identifier(t.text, t.raw);
    case 1:
      t.kind = TokenKind::Punct;
      if (!r.u8(b) || !is_punct_byte(b)) return false;
      t.punct = static_cast<char>(b);
      if (!r.u8(b) || !r.u32(t.pos)) return false;
      t.joint = b != 0;
      return true;
    case 2: t.kind = TokenKind::Literal; return r.u32(t.pos) && r.bytes(t.text) && is_literal(t.text);
    case 3:
      t.kind = TokenKind::Open;
      if (!r.u8(b) || b > 3 || !r.u32(t.pos)) return false;
      t.delim = static_cast<Delim>(b);
      return true;
    default: return false;
  }
}

}  // namespace

std::optional<TokenStream> decode_input(const std::uint8_t* data, std::size_t len) {
  Reader r(data, len);
  TokenStream out;
  out.reserve(len / 6, len);
  Vec<std::size_t> open;
  while (!r.done()) {
    std::uint8_t kind = 0;
    if (!r.u8(kind)) return std::nullopt;
    if (kind == 4) {
      if (open.empty()) return std::nullopt;
      out.close_group(open.back());
      open.pop_back();
      continue;
    }
    Token t;
    if (!read_token(r, kind, t)) return std::nullopt;
    t.from_input = true;
    if (t.kind == TokenKind::Open) {
      open.push_back(out.size());
      out.append(std::move(t));
    } else {
      out.append(std::move(t));
    }
  }
  if (!open.empty()) return std::nullopt;
  return out;
}

namespace {

/// Builds the output: instruction words first, the text they point into after them.
class Writer {
 public:
  Writer(std::string_view text, std::size_t marks) : text_(text) { words_.reserve(4 * marks + 8); }
  void kind(std::uint32_t k) { words_.push_back(k); }
  /// Sets bits 8 and up of the kind word at `record`.
  void tag(std::uint32_t record, std::uint32_t tag) { words_[record] |= tag << 8; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(words_.size()); }
  void word(std::uint32_t w) { words_.push_back(w); }
  /// Offset and length of a part of the code's text.
  void span(std::string_view part) {
    words_.push_back(static_cast<std::uint32_t>(part.data() - text_.data()));
    words_.push_back(static_cast<std::uint32_t>(part.size()));
  }
  Vec<std::uint8_t> take() {
    // Appended rather than sized first: a zero fill of the whole buffer cost more than the copies.
    Vec<std::uint8_t> out;
    out.reserve(4 * (words_.size() + 1) + text_.size());
    const std::uint32_t count = static_cast<std::uint32_t>(words_.size());
    append(out, &count, 4);
    append(out, words_.data(), 4 * words_.size());
    append(out, text_.data(), text_.size());
    return out;
  }

 private:
  static void append(Vec<std::uint8_t>& out, const void* bytes, std::size_t n) {
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    out.insert(out.end(), first, first + n);
  }

  std::string_view text_;
  Vec<std::uint32_t> words_;
};

/// For each Open mark, whether its whole group can travel inside a text run:
/// a visible call-site group with nothing marked in it but such groups.
Vec<bool> pure_groups(const Vec<Mark>& marks) {
  Vec<bool> pure(marks.size(), false);
  Vec<std::size_t> open;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const Mark& m = marks[i];
    if (m.kind == Mark::Kind::Open) {
      pure[i] = m.pos == kCallSite && !m.from_input && m.delim != Delim::None;
      open.push_back(i);
    } else if (m.kind == Mark::Kind::Close) {
      const std::size_t o = open.back();
      open.pop_back();
      if (!pure[o] && !open.empty()) pure[open.back()] = false;
    } else if (!open.empty()) {
      pure[open.back()] = false;
    }
  }
  return pure;
}

/// What a byte of generated text can be, for the records written in place of short runs.
enum ByteClass : std::uint8_t { kWordStart = 1, kWordByte = 2, kJoiningPunct = 4, kSpace = 8 };

struct ByteClasses {
  std::uint8_t of[256] = {};
  constexpr ByteClasses() {
    for (int c = 0; c < 256; ++c) {
      const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
      if (alpha) of[c] |= kWordStart | kWordByte;
      if (c >= '0' && c <= '9') of[c] |= kWordByte;
      if (c == ' ' || c == '\n') of[c] |= kSpace;
    }
    // Joined by the host's lexer to a punct right after; `'` starts a lifetime or a char instead.
    for (const char c : kPuncts)
      if (c != '\'') of[static_cast<unsigned char>(c)] |= kJoiningPunct;
  }
};
// A table rather than comparisons: at the level the engine is built, each would stay a call.
constexpr ByteClasses kByteClasses;

bool is(char c, ByteClass k) { return (kByteClasses.of[static_cast<unsigned char>(c)] & k) != 0; }

/// Writes the code between marks. A run of at most three plain words and puncts goes as token
/// records, which the host makes without its lexer and joins to the trees around them in one
/// call; any other run as a Text segment, and a run that was sent before as a copy of that
/// stream, which costs the host less than lexing it again.
class TextRuns {
 public:
  TextRuns(Writer& w, std::string_view text) : w_(w), text_(text) {}
  void until(std::size_t end) {
    std::size_t first = at_;
    while (first < end && is(text_[first], kSpace)) ++first;
    while (end > first && is(text_[end - 1], kSpace)) --end;
    at_ = end;
    const std::string_view run = text_.substr(first, end - first);
    if (run.empty() || (run.size() <= kMaxRecordBytes && as_records(run))) return;
    Earlier& earlier = lookup(run);
    if (earlier.record == kNone) {
      earlier.record = w_.size();
      w_.kind(0);
      w_.span(run);
      return;
    }
    if (earlier.slot == kNone) {
      earlier.slot = slots_++;
      w_.tag(earlier.record, earlier.slot + 1);
    }
    w_.kind(7);
    w_.word(earlier.slot);
  }
  void skip_to(std::size_t at) { at_ = at; }

 private:
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};
  static constexpr std::size_t kMaxRecords = 3;
  /// Longer runs are seldom so few tokens, and not scanning them keeps them cheap.
  static constexpr std::size_t kMaxRecordBytes = 32;

  /// A run sent as text: where its record is, and the host's slot for it once it recurs.
  struct Earlier {
    std::string_view run;
    std::uint32_t record = kNone;
    std::uint32_t slot = kNone;
  };

  /// Writes the run as records, spaced as the host's lexer spaces them, if it is at most
  /// kMaxRecords identifiers and puncts; otherwise writes nothing.
  bool as_records(std::string_view run) {
    std::string_view tokens[kMaxRecords];
    std::size_t count = 0;
    for (std::size_t i = 0; i < run.size();) {
      if (count == kMaxRecords) return false;
      const std::size_t start = i;
      const char c = run[i];
      if (is(c, kWordStart)) {
        while (++i < run.size() && is(run[i], kWordByte)) {
        }
        // A raw identifier, or the prefix of a string or char literal.
        if (i < run.size() && (run[i] == '#' || run[i] == '"' || run[i] == '\'')) return false;
      } else if (is(c, kJoiningPunct) && !(c == '/' && i + 1 < run.size() && (run[i + 1] == '/' || run[i + 1] == '*'))) {
        ++i;
      } else {
        return false;
      }
      tokens[count++] = run.substr(start, i - start);
      while (i < run.size() && is(run[i], kSpace)) ++i;
    }
    for (std::size_t k = 0; k < count; ++k) {
      const std::string_view t = tokens[k];
      if (is(t[0], kWordStart)) {
        w_.kind(2);
        w_.word(kCallSite);
        w_.span(t);
      } else {
        const char* next = t.data() + 1;
        const bool joint = next < run.data() + run.size() && is(*next, kJoiningPunct);
        w_.kind(3 | static_cast<std::uint32_t>(static_cast<unsigned char>(t[0])) << 8 | (joint ? 1u << 16 : 0));
        w_.word(kCallSite);
      }
    }
    return true;
  }

  /// The run's entry in an open-addressing table; a new entry has no record yet.
  Earlier& lookup(std::string_view run) {
    if (4 * (used_ + 1) > 3 * table_.size()) grow();
    Earlier& e = table_[probe(run)];
    if (e.record == kNone) {
      e.run = run;
      ++used_;
    }
    return e;
  }

  /// Where the run is in the table, or the empty entry where it goes.
  std::size_t probe(std::string_view run) const {
    const std::size_t mask = table_.size() - 1;
    std::size_t i = hash(run) & mask;
    while (table_[i].record != kNone && !same_text(table_[i].run, run)) i = (i + 1) & mask;
    return i;
  }

  void grow() {
    Vec<Earlier> old = std::move(table_);
    table_ = Vec<Earlier>(old.empty() ? 64 : 2 * old.size(), Earlier{});
    for (const Earlier& e : old) {
      if (e.record != kNone) table_[probe(e.run)] = e;
    }
  }

  /// Its length and up to eight bytes from each end: runs alike in all of these are rare.
  static std::size_t hash(std::string_view run) {
    std::uint64_t head = 0, tail = 0;
    const std::size_t n = run.size() < 8 ? run.size() : 8;
    std::memcpy(&head, run.data(), n);
    std::memcpy(&tail, run.data() + run.size() - n, n);
    const std::uint64_t h = (head ^ (tail << 7 | tail >> 57) ^ run.size()) * 0x9e3779b97f4a7c15u;
    return static_cast<std::size_t>(h >> 32);
  }

  Writer& w_;
  std::string_view text_;
  std::size_t at_ = 0;
  Vec<Earlier> table_;
  std::size_t used_ = 0;
  std::uint32_t slots_ = 0;
};

void write_mark(Writer& w, const Mark& m, std::string_view text) {
  switch (m.kind) {
    case Mark::Kind::Input:
      w.kind(1);
      w.word(m.pos);
      w.word(m.count);
      break;
    case Mark::Kind::Ident:
    case Mark::Kind::Literal:
      if (m.from_input) {  // the token that came in, as it came
        w.kind(1);
        w.word(m.pos);
        w.word(1);
      } else if (m.kind == Mark::Kind::Ident) {
        w.kind(2 | (m.raw ? 1u << 8 : 0));
        w.word(m.pos);
        w.span(text.substr(m.raw ? 2 : 0));
      } else {
        w.kind(4);
        w.word(m.pos);
        w.span(text);
      }
      break;
    case Mark::Kind::Punct:
      w.kind(3 | static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 8 | (m.joint ? 1u << 16 : 0));
      w.word(m.pos);
      break;
    case Mark::Kind::Open:
      w.kind(5 | static_cast<std::uint32_t>(m.delim) << 8);
      w.word(m.pos);
      break;
    case Mark::Kind::Close: w.kind(6); break;
  }
}

}  // namespace

Vec<std::uint8_t> encode_output(const Code& code) {
  const Vec<bool> pure = pure_groups(code.marks);
  const std::string_view text = code.text;
  Writer w(text, code.marks.size());
  TextRuns runs(w, text);
  int inside_pure = 0;  // depth inside a group that travels as text
  for (std::size_t i = 0; i < code.marks.size(); ++i) {
    const Mark& m = code.marks[i];
    if (inside_pure > 0) {
      if (m.kind == Mark::Kind::Open) ++inside_pure;
      if (m.kind == Mark::Kind::Close) --inside_pure;
      continue;
    }
    if (m.kind == Mark::Kind::Open && pure[i]) {
      inside_pure = 1;
      continue;
    }
    runs.until(m.offset);
    write_mark(w, m, text.substr(m.offset, m.len));
    runs.skip_to(m.offset + m.len);
  }
  runs.until(text.size());
  return w.take();
}

Vec<std::uint8_t> encode_output(TokenView tokens) {
  TokenStream out;
  CodeWriter(out).tokens(tokens);
  return encode_output(out.code());
}

}  // namespace qv::wire
