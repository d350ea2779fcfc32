// Token model: a flat buffer of Rust token trees with position handles, or the source text of generated code.
#pragma once

#include <compare>
#include <cstdint>
#include <cstring>
#include <utility>

#include "syntax/box.h"
#include "syntax/str.h"
#include "syntax/vec.h"

namespace qv {

/// Handle into a position table that the caller owns; kCallSite is the macro use.
using Pos = std::uint32_t;
inline constexpr Pos kCallSite = 0;

enum class TokenKind : std::uint8_t { Ident, Punct, Literal, Open, Close };
enum class Delim : std::uint8_t { Paren, Brace, Bracket, None };

/// Whether two texts are equal: StrView's ==, which stays inline even at -Og.
[[gnu::always_inline]] constexpr bool same_text(StrView a, StrView b) { return a == b; }

/// Text of an identifier or literal: a view into storage of the stream that holds the token.
/// Reads like a StrView (it converts to one, and to Str); twelve bytes, so that a Token takes 24.
class TokenText {
 public:
  constexpr TokenText() = default;
  constexpr TokenText(StrView s) : data_(s.data()), size_(static_cast<std::uint32_t>(s.size())) {}  // NOLINT
  constexpr TokenText(const char* s) : TokenText(StrView(s)) {}  // NOLINT: as StrView does
  constexpr TokenText(const char* p, std::size_t n) : data_(p), size_(static_cast<std::uint32_t>(n)) {}

  /// Converts to the standard library's strings, for the engine's callers.
  template <str_detail::StdText S>
  constexpr operator S() const {  // NOLINT: reads like one
    return S(data_, size_);
  }
  constexpr StrView view() const { return {data_, size_}; }

  constexpr const char* data() const { return data_; }
  constexpr std::size_t size() const { return size_; }
  constexpr std::size_t length() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr const char* begin() const { return data_; }
  constexpr const char* end() const { return data_ + size_; }
  constexpr char operator[](std::size_t i) const { return data_[i]; }
  constexpr char front() const { return data_[0]; }
  /// The first byte, or NUL for an empty text: a test of how a text starts that is no call, even at -Og.
  [[gnu::always_inline]] constexpr char first_byte() const { return size_ != 0 ? data_[0] : '\0'; }
  constexpr char back() const { return data_[size_ - 1]; }
  constexpr StrView substr(std::size_t pos, std::size_t n = StrView::npos) const {
    return view().substr(pos, n);
  }
  constexpr std::size_t find(StrView s, std::size_t pos = 0) const { return view().find(s, pos); }
  constexpr std::size_t find(char c, std::size_t pos = 0) const { return view().find(c, pos); }
  constexpr std::size_t rfind(StrView s, std::size_t pos = StrView::npos) const {
    return view().rfind(s, pos);
  }
  constexpr bool starts_with(StrView s) const { return view().starts_with(s); }
  constexpr int compare(StrView s) const { return view().compare(s); }

  friend constexpr bool operator==(TokenText a, StrView b) { return same_text(a.view(), b); }
  friend constexpr auto operator<=>(TokenText a, StrView b) { return a.view() <=> b; }
  friend Str operator+(Str a, TokenText b) { return std::move(a.append(b.data_, b.size_)); }
  friend Str operator+(TokenText a, StrView b) { return std::move(Str(a).append(b)); }
  friend Str operator+(const char* a, TokenText b) { return std::move(Str(a).append(b.data_, b.size_)); }
  /// Writes the text to any stream that takes a StrView.
  template <class Stream>
  friend auto operator<<(Stream& out, TokenText t) -> decltype(out << StrView()) {
    return out << t.view();
  }

 private:
  const char* data_ = nullptr;
  std::uint32_t size_ = 0;
};

/// One token of a flat token-tree buffer. A group is an Open token, its
/// contents and a Close token; Open::extent counts all three parts, so a
/// subtree is skipped in O(1) and nothing in the model is recursive.
struct Token {
  /// Ident name or literal source text, held by the stream (the fields after it share its padding).
  [[no_unique_address]] TokenText text;
  std::uint32_t extent = 1;   ///< Open: tokens up to and including the matching Close.
  Pos pos = kCallSite;
  TokenKind kind : 3 = TokenKind::Punct;
  Delim delim : 2 = Delim::None;  ///< Open and Close.
  bool raw : 1 = false;           ///< Ident written `r#name`; text holds `name`.
  bool joint : 1 = false;         ///< Punct joined to the punct that follows it.
  bool from_input : 1 = false;    ///< Unmodified token of the macro input, named by pos.
  char punct = 0;                 ///< Punct character.
  /// Ident: TokenClass word bits, kept once spacing has asked (kClassified set); a cache of the text.
  mutable std::uint8_t word = 0;

  bool is_ident(StrView name) const {
    return kind == TokenKind::Ident && !raw && same_text(text.view(), name);
  }
  bool is_punct(char c) const { return kind == TokenKind::Punct && punct == c; }
  bool is_open(Delim d) const { return kind == TokenKind::Open && delim == d; }
  /// An identifier that can name a lifetime after `'`: any but `$crate`, the one whose text starts with `$`.
  bool is_lifetime_name() const { return kind == TokenKind::Ident && text.first_byte() != '$'; }
};

static_assert(sizeof(Token) == 24, "a token is a small record");

/// A read-only window on consecutive tokens; it must hold whole subtrees.
struct TokenView {
  const Token* first = nullptr;
  std::size_t count = 0;

  const Token* begin() const { return first; }
  const Token* end() const { return first + count; }
  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }
  const Token& operator[](std::size_t i) const { return first[i]; }
  TokenView sub(std::size_t from, std::size_t to) const { return {first + from, to - from}; }
  /// Index just past the token tree starting at i.
  std::size_t next(std::size_t i) const { return i + first[i].extent; }
  /// Contents of the group whose Open token is at i, without its delimiters.
  TokenView inner(std::size_t i) const { return {first + i + 1, first[i].extent - 2}; }
};

/// What the spacing of printed tokens depends on: the kind, the character and a few word classes,
/// kept as one set of traits so that spacing asks each question with one mask test.
struct TokenClass {
  // The traits. First the word bits of an identifier, which Token::word keeps (see word_bits):
  // a strict or reserved keyword (not raw, `_` and `$crate` included); `self`, `Self`, `super`,
  // `crate`, `$crate`; `fn`, `pub`, `_`, keywords written next to their group; `const`, `mut`,
  // after `*` of a raw pointer; `$crate`, whose text starts with a punct.
  static constexpr std::uint8_t kClassified = 1, kKeyword = 2, kPathKeyword = 4, kHugsGroups = 8, kConstOrMut = 16,
                                kDollarCrate = 32;
  // The kinds, one bit each in TokenKind's order; an ident or literal is a word.
  static constexpr int kKindShift = 6;
  static constexpr std::uint32_t kIdent = 1u << kKindShift, kPunct = kIdent << 1, kLiteral = kIdent << 2,
                                 kOpen = kIdent << 3, kClose = kIdent << 4, kWord = kIdent | kLiteral;
  static constexpr std::uint32_t kJoint = 1u << 11;  ///< As the token's joint.
  static constexpr std::uint32_t kBrace = 1u << 12;  ///< An Open or Close of braces.
  // The punct characters spacing tells apart.
  static constexpr std::uint32_t kQuote = 1u << 13, kSlash = 1u << 14, kStar = 1u << 15, kHash = 1u << 16,
                                 kDot = 1u << 17, kBang = 1u << 18, kComma = 1u << 19, kSemi = 1u << 20,
                                 kQuestion = 1u << 21, kDollar = 1u << 22, kAmp = 1u << 23, kColon = 1u << 24,
                                 kGt = 1u << 25, kLt = 1u << 26, kMinus = 1u << 27;

  TokenKind kind = TokenKind::Punct;
  Delim delim = Delim::None;
  char punct = 0;
  std::uint32_t traits = kPunct;  ///< The bits above.

  static TokenClass of(const Token& t);
  /// The word bits of a token, computed once and kept in Token::word; only identifiers have more than kClassified.
  static std::uint8_t word_bits(const Token& t);
  /// Whether the token has any of the traits in mask.
  constexpr bool any(std::uint32_t mask) const { return (traits & mask) != 0; }
  /// Whether, of the traits in mask, it has exactly those in want.
  constexpr bool only(std::uint32_t mask, std::uint32_t want) const { return (traits & mask) == want; }
  void unjoin() { traits &= ~kJoint; }
  bool is_punct(char c) const { return kind == TokenKind::Punct && punct == c; }
  bool is_word() const { return any(kWord); }

 private:
  static constexpr std::uint32_t kind_bit(TokenKind k) { return 1u << (kKindShift + static_cast<int>(k)); }
};

/// Spacing state carried along one printing pass: whether a space goes between two tokens.
class Spacer {
 public:
  /// Whether a space separates a and b, given what came before.
  bool space_between(const TokenClass& a, const TokenClass& b) const;
  /// Records that t was printed after prev (nullptr at the start).
  void note(const TokenClass& t, const TokenClass* prev) {
    if (t.any(TokenClass::kPunct)) return note_punct(t, prev);
    after_path_sep_ = macro_bang_ = arrow_ = unary_ = false;  // the common case: only puncts set any of the state
  }
  int angle_depth() const { return angle_depth_; }
  void set_angle_depth(int depth) { angle_depth_ = depth < 0 ? 0 : depth; }

 private:
  bool looks_better_spaced(const TokenClass& a, const TokenClass& b) const;
  void note_punct(const TokenClass& t, const TokenClass* prev);

  int angle_depth_ = 0;
  bool generic_lt_ = false;
  bool after_path_sep_ = false;
  bool unary_ = false;
  bool macro_bang_ = false;
  bool arrow_ = false;
};

/// A token of generated code that the text alone does not describe: one that
/// carries a position or comes from the input, or a delimiter of a group
/// around such a token. Offsets are bytes into Code::text.
struct Mark {
  enum class Kind : std::uint8_t {
    Input,    ///< Whole input trees as they came in: handles pos .. pos + count - 1.
    Ident,    ///< An identifier at pos (the input's own when from_input).
    Punct,
    Literal,
    Open,     ///< A group delimiter; an invisible group's delimiters take no text.
    Close,
  };
  std::uint32_t offset = 0;
  std::uint32_t len = 0;
  Pos pos = kCallSite;
  std::uint32_t count = 0;  ///< Input: number of handles the trees take.
  Kind kind : 3 = Kind::Input;
  Delim delim : 2 = Delim::None;
  bool joint : 1 = false;
  bool raw : 1 = false;
  bool from_input : 1 = false;
};

static_assert(sizeof(Mark) == 20, "marks are kept for every positioned token of large outputs");

/// Generated code as source text: what rustc lexes and what quorvec-expand prints,
/// with marks for the tokens whose positions the text cannot carry.
struct Code {
  Str text;
  Vec<Mark> marks;
  /// The messages and positions of the `::core::compile_error!` invocations written into the code that
  /// always fire (not those behind a `#[cfg]`).
  Vec<std::pair<Str, Pos>> errors;
  /// Where each top-level item ends (just past its `;` or closing brace), in order.
  Vec<std::uint32_t> item_ends;
};

/// The two forms of a TokenStream.
namespace stream_parts {

/// Chunks that token texts live in; a chunk never moves, so the texts stay put. Each chunk
/// begins with a pointer to the one made before it, so that keeping them takes no allocation of its own.
struct TextStore {
  char* last = nullptr;  ///< The newest chunk, from new char[].
  char* free = nullptr;
  std::size_t left = 0;
  std::size_t size = 0;  ///< Of the last chunk; the next one is twice as big.

  TextStore() = default;
  TextStore(TextStore&& o) noexcept { *this = std::move(o); }
  TextStore& operator=(TextStore&& o) noexcept {
    if (this == &o) return *this;
    release();
    last = std::exchange(o.last, nullptr);
    free = std::exchange(o.free, nullptr);
    left = std::exchange(o.left, 0);
    size = std::exchange(o.size, 0);
    return *this;
  }
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;
  ~TextStore() { release(); }

  bool empty() const { return last == nullptr; }
  /// A new chunk of n bytes that texts are kept in from now on.
  void grow(std::size_t n) {
    char* chunk = new char[sizeof(char*) + n];  // filled as texts are kept
    std::memcpy(chunk, &last, sizeof(char*));
    last = chunk;
    free = chunk + sizeof(char*);
    left = size = n;
  }

 private:
  void release() {
    while (last != nullptr) {
      char* chunk = last;
      std::memcpy(&last, chunk, sizeof(char*));
      delete[] chunk;
    }
  }
};

/// The token form: the tokens and the storage of their texts.
struct Records {
  Vec<Token> tokens;
  TextStore store;
};

/// Text form: how the text written so far begins and ends, for spacing what comes next
/// and for spacing it again where it is appended.
struct Writing {
  Spacer spacer;
  TokenClass first;
  TokenClass second;
  TokenClass last;
  bool has_last = false;
  bool has_second = false;
  std::uint32_t first_len = 0;     ///< Where the first token's text ends.
  std::uint32_t second_begin = 0;  ///< Where the second token's text starts.
  int first_angle = 0;             ///< Angle depth after the first token.
  int depth = 0;                   ///< Groups open at the end of the text.
};

/// The text form: the code and how it was written.
struct Text {
  Code code;
  Writing w;
};

}  // namespace stream_parts

class Template;

/// An owned token stream, built by appending tokens, views, groups and templates.
///
/// It holds either tokens (what the lexer, the wire decoder and the parser
/// work on) or the source text of generated code (what templates write).
/// Appending to a stream of text writes text; reading tokens of a text
/// stream lexes the text once. Every token text lives in the stream's own
/// storage, so a stream never points into another.
class TokenStream {
 public:
  TokenStream() : tok_() {}
  /// An empty text stream: what a template's output starts as, without first being an empty token stream.
  static TokenStream for_code() { return TokenStream(AsText{}); }
  explicit TokenStream(TokenView v);
  TokenStream(const TokenStream& other);
  TokenStream& operator=(const TokenStream& other);
  TokenStream(TokenStream&& other) noexcept;
  TokenStream& operator=(TokenStream&& other) noexcept;
  ~TokenStream();

  TokenView view() const { return {records().data(), records().size()}; }
  operator TokenView() const { return view(); }  // NOLINT: views are cheap
  std::size_t size() const { return records().size(); }
  bool empty() const { return is_code() ? txt().code.text.empty() && txt().code.marks.empty() : tok().tokens.empty(); }
  const Token& operator[](std::size_t i) const { return records()[i]; }
  /// Makes room for n tokens (of a token stream) and `text_bytes` of their texts.
  void reserve(std::size_t n, std::size_t text_bytes = 0);
  void clear();

  void append(TokenView v);
  void append(const Token& t);
  void append(const TokenStream& s);
  /// Appends s, taking over its text where that saves copying a large one.
  void append(TokenStream&& s);

  void ident(StrView name, Pos pos = kCallSite, bool raw = false);
  /// Appends a run of punctuation such as `::` or `->`: all but the last joint.
  void punct(StrView chars, Pos pos = kCallSite);
  void literal(StrView source_text, Pos pos = kCallSite);
  void string_literal(StrView value, Pos pos = kCallSite);
  void unsuffixed_int(std::uint64_t value, Pos pos = kCallSite);
  void suffixed_int(std::uint64_t value, StrView suffix, Pos pos = kCallSite);

  /// Opens a group; returns the handle that close_group takes.
  std::size_t open_group(Delim d, Pos pos = kCallSite);
  void close_group(std::size_t handle);
  /// Appends `d( inner )` as one group.
  void group(Delim d, TokenView inner, Pos pos = kCallSite);
  void group(Delim d, const TokenStream& inner, Pos pos = kCallSite);
  void group(Delim d, TokenStream&& inner, Pos pos = kCallSite);

  /// The tokens, for editing in place; a text stream becomes a token stream.
  Vec<Token>& raw_tokens();
  const Vec<Token>& raw_tokens() const { return records(); }

  /// Turns the stream into a text stream: what is appended from now on is written as code.
  void write_as_code() { to_text(); }
  /// True when the stream holds generated source text rather than tokens.
  bool is_code() const { return is_text_; }
  /// The source text of a text stream; nullptr for a token stream.
  const Code* as_code() const { return is_code() ? &txt().code : nullptr; }
  /// The stream as source text; a token stream is printed into text first.
  const Code& code();
  /// Moves the source text out, leaving the stream empty.
  Code take_code();
  /// Records an error invocation written at the end of the stream (for compile_error).
  void note_error(Str message, Pos pos);
  /// Stores s in this token stream's own storage; the stored copy lives as long as the stream.
  TokenText keep_text(StrView s) { return keep(s); }

 private:
  friend class CodeWriter;

  struct AsText {};
  explicit TokenStream(AsText);

  const Vec<Token>& records() const;
  void to_tokens();
  void to_text();
  /// Stores s in this stream's storage and returns the stored copy.
  TokenText keep(StrView s);
  /// Appends t, its text copied into this stream.
  void push(const Token& t);

  using Records = stream_parts::Records;
  using Text = stream_parts::Text;
  /// Ends the present form and starts an empty one of the other kind (or the same).
  void become_tokens();
  void become_text();
  void end_form();

  /// One form at a time, so that a stream of either kind stays small; is_text_ says which.
  union {
    Records tok_;
    Text txt_;
  };
  bool is_text_ = false;

  Records& tok() { return tok_; }
  const Records& tok() const { return tok_; }
  Text& txt() { return txt_; }
  const Text& txt() const { return txt_; }
  /// Tokens lexed from the code, built on first read of a text stream.
  mutable Box<TokenStream> lexed_;
};

/// Copies v with the token trees at the given (sorted, disjoint, whole-subtree)
/// index ranges left out, fixing the extents of the groups around them; a punct
/// joined to a range left out, or ending the copy, is no longer joined. Groups
/// that lose tokens and puncts that lose their joint are no longer the input's own.
TokenStream copy_without(TokenView v, const Vec<std::pair<std::size_t, std::size_t>>& cut);

/// True when both hold the same tokens (kind, text, spacing, delimiters); positions are ignored.
bool same_tokens(TokenView a, TokenView b);

/// Escapes text as the body of a Rust string literal (quotes included).
Str quote_string(StrView value);

/// The tokens of generated code: its text lexed, with the positions its marks give.
/// Stops when the text does not lex, which the writer never produces.
TokenStream tokens_of_code(const Code& code);
/// The tokens of the part [begin, end) of generated code, which holds whole token trees.
TokenStream tokens_of_code(const Code& code, std::uint32_t begin, std::uint32_t end);

}  // namespace qv
