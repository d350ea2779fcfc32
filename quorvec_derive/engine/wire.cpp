// Wire format between the proc-macro bridge and the engine.
#include "wire.h"

#include <cstring>

#include "syntax/code_writer.h"
#include "syntax/lexer.h"
#include "syntax/str.h"

namespace qv::wire {
namespace {

/// Reads records whose fixed part the caller has checked is there: one check per record
/// rather than per field, which unoptimised cost more than the reads.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t len) : p_(data), end_(data + len) {}
  bool done() const { return p_ == end_; }
  bool has(std::size_t n) const { return static_cast<std::size_t>(end_ - p_) >= n; }
  std::uint8_t u8() { return *p_++; }
  std::uint32_t u32() {
    const std::uint32_t v = static_cast<std::uint32_t>(p_[0]) | static_cast<std::uint32_t>(p_[1]) << 8 |
                            static_cast<std::uint32_t>(p_[2]) << 16 | static_cast<std::uint32_t>(p_[3]) << 24;
    p_ += 4;
    return v;
  }
  /// A u32 length and that many bytes, if the bytes are all there.
  bool text(TokenText& s) {
    const std::uint32_t n = u32();
    if (!has(n)) return false;
    s = TokenText(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return true;
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

/// The characters rustc hands over as one Punct each.
constexpr StrView kPuncts = "=<>!~+-*/%^&|@.,;:#$?'";

/// What a byte can be: for checking input texts, and for the records written in place of short runs.
enum ByteClass : std::uint8_t { kWordStart = 1, kWordByte = 2, kPunct = 4, kJoiningPunct = 8, kSpace = 16 };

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
    for (const char c : kPuncts) of[static_cast<unsigned char>(c)] |= c == '\'' ? kPunct : kPunct | kJoiningPunct;
  }
};
// A table rather than comparisons: at the level the engine is built, each would stay a call.
constexpr ByteClasses kByteClasses;

// Inline, so that the engine's level makes it a load rather than a call in the loops below.
inline bool is(char c, ByteClass k) { return (kByteClasses.of[static_cast<unsigned char>(c)] & k) != 0; }

/// `$crate`, which a macro_rules! expansion hands over as one identifier. It never prints as
/// text rustc would lex back to itself, so the engine sends back only the token that came in.
inline bool is_dollar_crate(const Token& t) { return !t.raw && t.text == "$crate"; }

// Token texts are checked here: the engine prints them into source text for rustc, where
// an identifier `a b` would turn into two tokens.
bool read_token(Reader& r, std::uint8_t kind, Token& t) {
  switch (kind) {
    case 0:
      t.kind = TokenKind::Ident;
      if (!r.has(9)) return false;
      t.raw = r.u8() != 0;
      t.pos = r.u32();
      if (!r.text(t.text)) return false;
      return is_identifier(t.text, t.raw) || is_dollar_crate(t);
    case 1:
      t.kind = TokenKind::Punct;
      if (!r.has(6)) return false;
      t.punct = static_cast<char>(r.u8());
      t.joint = r.u8() != 0;
      t.pos = r.u32();
      return is(t.punct, kPunct);
    case 2:
      t.kind = TokenKind::Literal;
      if (!r.has(8)) return false;
      t.pos = r.u32();
      return r.text(t.text) && is_literal(t.text);
    case 3: {
      t.kind = TokenKind::Open;
      if (!r.has(5)) return false;
      const std::uint8_t delim = r.u8();
      if (delim > 3) return false;
      t.delim = static_cast<Delim>(delim);
      t.pos = r.u32();
      return true;
    }
    default: return false;
  }
}

/// What each record's token starts as: copied, which unoptimised costs less than setting
/// its fields one by one.
constexpr Token kInputToken = [] {
  Token t;
  t.from_input = true;
  return t;
}();

}  // namespace

std::optional<TokenStream> decode_input(const std::uint8_t* data, std::size_t len) {
  Reader r(data, len);
  TokenStream out;
  out.reserve(len / 6, len);
  Vec<std::size_t> open;
  while (!r.done()) {
    const std::uint8_t kind = r.u8();
    if (kind == 4) {
      if (open.empty()) return std::nullopt;
      out.close_group(open.back());
      open.pop_back();
      continue;
    }
    Token t = kInputToken;
    if (!read_token(r, kind, t)) return std::nullopt;
    if (t.kind == TokenKind::Open) open.push_back(out.size());
    out.append(t);
  }
  if (!open.empty()) return std::nullopt;
  return out;
}

namespace {

/// Builds the output: instruction words first, the text they point into after them.
/// The words go into room made ahead, which is left unfilled, for all the records of one mark
/// and the run before it at once: unoptimised, a push or a check per word, or a zero fill of
/// the room, cost about as much as the records themselves.
class Writer {
 public:
  /// The most words that one mark and the text run before it are written as.
  static constexpr std::uint32_t kMostWordsPerMark = 16;

  Writer(StrView text, std::size_t marks) : text_(text) { make_room(6 * marks + kMostWordsPerMark); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer() { vec_storage::release(words_); }

  /// Makes room for the records of one mark and the run before it; records go there unchecked.
  void room_for_mark() {
    if (used_ + kMostWordsPerMark > capacity_) make_room(used_ + kMostWordsPerMark);
  }
  std::uint32_t size() const { return used_; }
  /// Drops the records written since size() was `size`.
  void truncate(std::uint32_t size) { used_ = size; }
  /// Sets bits 8 and up of the kind word at `record`.
  void tag(std::uint32_t record, std::uint32_t tag) { words_[record] |= tag << 8; }

  void record(std::uint32_t kind) { *room(1) = kind; }
  void record(std::uint32_t kind, std::uint32_t a) {
    std::uint32_t* p = room(2);
    p[0] = kind;
    p[1] = a;
  }
  void record(std::uint32_t kind, std::uint32_t a, std::uint32_t b) {
    std::uint32_t* p = room(3);
    p[0] = kind;
    p[1] = a;
    p[2] = b;
  }
  /// A record of a position and the offset and length of a part of the code's text.
  void record(std::uint32_t kind, Pos pos, StrView part) {
    std::uint32_t* p = room(4);
    p[0] = kind;
    p[1] = pos;
    p[2] = offset_of(part);
    p[3] = static_cast<std::uint32_t>(part.size());
  }
  std::uint32_t offset_of(StrView part) const {
    return static_cast<std::uint32_t>(part.data() - text_.data());
  }

  Vec<std::uint8_t> take() {
    // Appended rather than sized first: a zero fill of the whole buffer cost more than the copies.
    Vec<std::uint8_t> out;
    out.reserve(4 * (used_ + 1) + text_.size());
    append(out, &used_, 4);
    append(out, words_, 4 * used_);
    append(out, text_.data(), text_.size());
    return out;
  }

 private:
  /// The next n words of the room made, counted as written.
  std::uint32_t* room(std::uint32_t n) {
    std::uint32_t* p = words_ + used_;
    used_ += n;
    return p;
  }
  void make_room(std::size_t needed) {
    capacity_ = vec_storage::grown(capacity_, needed, sizeof *words_);
    words_ = static_cast<std::uint32_t*>(vec_storage::reallocate(words_, used_, capacity_, sizeof *words_));
  }
  static void append(Vec<std::uint8_t>& out, const void* bytes, std::size_t n) {
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    out.insert(out.end(), first, first + n);
  }

  StrView text_;
  std::uint32_t* words_ = nullptr;  ///< From vec_storage; capacity_ words, used_ of them written.
  std::size_t capacity_ = 0;
  std::uint32_t used_ = 0;
};

/// The kind word of a Punct record.
inline std::uint32_t punct_kind(char c, bool joint) {
  return 3 | static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8 | (joint ? 1u << 16 : 0);
}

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

inline const char* skip_spaces(const char* p, const char* end) {
  while (p < end && is(*p, kSpace)) ++p;
  return p;
}

/// The end of [first, end) without the spaces it ends with.
inline const char* trim_spaces(const char* first, const char* end) {
  while (end > first && is(end[-1], kSpace)) --end;
  return end;
}

/// Writes the code between marks. A run of at most three plain words and puncts goes as token
/// records, which the host makes without its lexer and joins to the trees around them in one
/// call; any other run as a Text segment, and a run that was sent before as a copy of that
/// stream, which costs the host less than lexing it again.
class TextRuns {
 public:
  TextRuns(Writer& w, StrView text, std::size_t marks) : w_(w), text_(text) {
    // At most one run between two marks; about half of them are sent as text.
    earlier_.reserve(marks / 2 + 8);
  }
  void until(std::size_t end) {
    const char* first = skip_spaces(text_.data() + at_, text_.data() + end);
    const char* last = trim_spaces(first, text_.data() + end);
    at_ = end;
    if (first == last) return;
    const StrView run(first, static_cast<std::size_t>(last - first));
    if (run.size() <= kMaxRecordBytes && as_records(run)) return;
    Earlier& earlier = lookup(run);
    if (earlier.record == kNone) {
      earlier.record = w_.size();
      w_.record(0, w_.offset_of(run), static_cast<std::uint32_t>(run.size()));
      return;
    }
    if (earlier.slot == kNone) {
      earlier.slot = slots_++;
      w_.tag(earlier.record, earlier.slot + 1);
    }
    w_.record(7, earlier.slot);
  }
  void skip_to(std::size_t at) { at_ = at; }

 private:
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};
  static constexpr std::size_t kMaxRecords = 3;
  static_assert(4 * kMaxRecords + 4 <= Writer::kMostWordsPerMark, "a run's records and its mark's fit the room made");
  /// Longer runs are seldom so few tokens, and not scanning them keeps them cheap.
  static constexpr std::size_t kMaxRecordBytes = 32;

  /// A run sent as text: where its record is, and the host's slot for it once it recurs.
  struct Earlier {
    StrView run;
    std::uint32_t hash = 0;
    std::uint32_t record = kNone;
    std::uint32_t slot = kNone;
  };

  /// Writes the run as records, spaced as the host's lexer spaces them, if it is at most
  /// kMaxRecords identifiers and puncts; otherwise writes nothing.
  bool as_records(StrView run) {
    const std::uint32_t start = w_.size();
    const char* p = run.data();
    const char* const end = p + run.size();
    for (std::size_t count = 0; p < end; ++count) {
      if (count == kMaxRecords || !record_token(p, end)) {
        w_.truncate(start);
        return false;
      }
      p = skip_spaces(p, end);
    }
    return true;
  }

  /// Writes the token at p as a call-site record and moves p past it, if it is a plain
  /// identifier or a punct.
  bool record_token(const char*& p, const char* end) {
    const char* const start = p;
    if (is(*p, kWordStart)) {
      while (++p < end && is(*p, kWordByte)) {
      }
      // A raw identifier, or the prefix of a string or char literal.
      if (p < end && (*p == '#' || *p == '"' || *p == '\'')) return false;
      w_.record(2, kCallSite, StrView(start, static_cast<std::size_t>(p - start)));
      return true;
    }
    if (!is(*p, kJoiningPunct) || (*p == '/' && p + 1 < end && (p[1] == '/' || p[1] == '*'))) return false;
    ++p;
    const bool joint = p < end && is(*p, kJoiningPunct);
    w_.record(punct_kind(*start, joint), kCallSite);
    return true;
  }

  /// The run's entry; a new entry has no record yet.
  Earlier& lookup(StrView run) {
    if (4 * (earlier_.size() + 1) > 3 * table_.size()) grow();
    const std::uint32_t h = hash(run);
    std::uint32_t& slot = table_[probe(run, h)];
    if (slot == 0) {
      earlier_.push_back(Earlier{run, h});
      slot = static_cast<std::uint32_t>(earlier_.size());
    }
    return earlier_[slot - 1];
  }

  /// Where the run is in the table, or the free place where it goes.
  std::size_t probe(StrView run, std::uint32_t h) const {
    const std::size_t mask = table_.size() - 1;
    std::size_t i = h & mask;
    for (std::uint32_t at = table_[i]; at != 0; at = table_[i]) {
      const Earlier& e = earlier_[at - 1];
      if (e.hash == h && same_text(e.run, run)) break;
      i = (i + 1) & mask;
    }
    return i;
  }

  /// Doubles the table. It holds 1 + the index of an entry, so a fresh one is a fill of zeros.
  void grow() {
    table_.clear();
    table_.resize(table_.capacity() == 0 ? 64 : 2 * table_.capacity(), 0);
    const std::size_t mask = table_.size() - 1;
    for (std::uint32_t k = 0; k < earlier_.size(); ++k) {
      std::size_t i = earlier_[k].hash & mask;
      while (table_[i] != 0) i = (i + 1) & mask;
      table_[i] = k + 1;
    }
  }

  /// Its length and eight bytes from each end: runs alike in all of these are rare.
  static std::uint32_t hash(StrView run) {
    std::uint64_t head = 0, tail = 0;
    if (run.size() >= 8) {
      std::memcpy(&head, run.data(), 8);
      std::memcpy(&tail, run.data() + run.size() - 8, 8);
    } else {
      for (const char c : run) head = head << 8 | static_cast<unsigned char>(c);
    }
    const std::uint64_t h = (head ^ (tail << 7 | tail >> 57) ^ run.size()) * 0x9e3779b97f4a7c15u;
    return static_cast<std::uint32_t>(h >> 32);
  }

  Writer& w_;
  StrView text_;
  std::size_t at_ = 0;
  Vec<Earlier> earlier_;  ///< In the order they were sent.
  Vec<std::uint32_t> table_;
  std::uint32_t slots_ = 0;
};

void write_mark(Writer& w, const Mark& m, StrView text) {
  switch (m.kind) {
    case Mark::Kind::Input: w.record(1, m.pos, m.count); break;
    case Mark::Kind::Ident:
    case Mark::Kind::Literal:
      if (m.from_input) {  // the token that came in, as it came
        w.record(1, m.pos, 1);
      } else if (m.kind == Mark::Kind::Ident) {
        const std::size_t prefix = m.raw ? 2 : 0;
        w.record(2 | (m.raw ? 1u << 8 : 0), m.pos, StrView(text.data() + prefix, text.size() - prefix));
      } else {
        w.record(4, m.pos, text);
      }
      break;
    case Mark::Kind::Punct:
      w.record(punct_kind(text[0], m.joint), m.pos);
      break;
    case Mark::Kind::Open: w.record(5 | static_cast<std::uint32_t>(m.delim) << 8, m.pos); break;
    case Mark::Kind::Close: w.record(6); break;
  }
}

}  // namespace

Vec<std::uint8_t> encode_output(const Code& code) {
  const Vec<bool> pure = pure_groups(code.marks);
  const StrView text = code.text;
  Writer w(text, code.marks.size());
  TextRuns runs(w, text, code.marks.size());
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
    w.room_for_mark();
    runs.until(m.offset);
    write_mark(w, m, StrView(text.data() + m.offset, m.len));
    runs.skip_to(m.offset + m.len);
  }
  w.room_for_mark();
  runs.until(text.size());
  return w.take();
}

Vec<std::uint8_t> encode_output(TokenView tokens) {
  TokenStream out;
  CodeWriter(out).tokens(tokens);
  return encode_output(out.code());
}

}  // namespace qv::wire
