// Token model: a flat buffer of Rust token trees with position handles, or the source text of generated code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

/// Handle into a position table that the caller owns; kCallSite is the macro use.
using Pos = std::uint32_t;
inline constexpr Pos kCallSite = 0;

enum class TokenKind : std::uint8_t { Ident, Punct, Literal, Open, Close };
enum class Delim : std::uint8_t { Paren, Brace, Bracket, None };

/// Text of an identifier or literal: a view into storage of the stream that holds the token.
class TokenText : public std::string_view {
 public:
  using std::string_view::string_view;
  constexpr TokenText(std::string_view s) : std::string_view(s) {}  // NOLINT: a view of a view
  operator std::string() const { return std::string(data(), size()); }  // NOLINT: reads like std::string

  friend std::string operator+(std::string a, TokenText b) { return a.append(b.data(), b.size()); }
  friend std::string operator+(TokenText a, std::string_view b) { return std::string(a).append(b); }
  friend std::string operator+(const char* a, TokenText b) { return std::string(a).append(b.data(), b.size()); }
};

/// One token of a flat token-tree buffer. A group is an Open token, its
/// contents and a Close token; Open::extent counts all three parts, so a
/// subtree is skipped in O(1) and nothing in the model is recursive.
struct Token {
  TokenText text;             ///< Ident name or literal source text, held by the stream.
  std::uint32_t extent = 1;   ///< Open: tokens up to and including the matching Close.
  Pos pos = kCallSite;
  TokenKind kind = TokenKind::Punct;
  Delim delim = Delim::None;  ///< Open and Close.
  bool raw = false;           ///< Ident written `r#name`; text holds `name`.
  bool joint = false;         ///< Punct joined to the punct that follows it.
  bool from_input = false;    ///< Unmodified token of the macro input, named by pos.
  char punct = 0;             ///< Punct character.
  /// Ident: TokenClass word bits, kept once spacing has asked (kClassified set); a cache of the text.
  mutable std::uint8_t word = 0;

  bool is_ident(std::string_view name) const {
    return kind == TokenKind::Ident && !raw && text == name;
  }
  bool is_punct(char c) const { return kind == TokenKind::Punct && punct == c; }
  bool is_open(Delim d) const { return kind == TokenKind::Open && delim == d; }
};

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

/// What the spacing of printed tokens depends on: the kind, the character and a few word classes.
struct TokenClass {
  TokenKind kind = TokenKind::Punct;
  Delim delim = Delim::None;
  char punct = 0;
  bool joint = false;
  bool keyword = false;       ///< A strict or reserved keyword (not raw), `_` included.
  bool path_keyword = false;  ///< `self`, `Self`, `super`, `crate`.
  bool hugs_groups = false;   ///< `fn`, `pub`, `_`: keywords written next to their group.
  bool const_or_mut = false;  ///< `const`, `mut` (after `*` of a raw pointer).

  static TokenClass of(const Token& t);
  /// The word bits of an identifier, computed once and kept in Token::word.
  static std::uint8_t word_bits(const Token& t);
  static constexpr std::uint8_t kClassified = 1, kKeyword = 2, kPathKeyword = 4, kHugsGroups = 8, kConstOrMut = 16;
  bool is_punct(char c) const { return kind == TokenKind::Punct && punct == c; }
  bool is_word() const { return kind == TokenKind::Ident || kind == TokenKind::Literal; }
};

/// Spacing state carried along one printing pass: whether a space goes between two tokens.
class Spacer {
 public:
  /// Whether a space separates a and b, given what came before.
  bool space_between(const TokenClass& a, const TokenClass& b) const;
  /// Records that t was printed after prev (nullptr at the start).
  void note(const TokenClass& t, const TokenClass* prev);
  int angle_depth() const { return angle_depth_; }
  void set_angle_depth(int depth) { angle_depth_ = depth < 0 ? 0 : depth; }

 private:
  bool looks_better_spaced(const TokenClass& a, const TokenClass& b) const;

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
  Kind kind = Kind::Input;
  Delim delim = Delim::None;
  bool joint = false;
  bool raw = false;
  bool from_input = false;
};

/// Generated code as source text: what rustc lexes and what quorvec-expand prints,
/// with marks for the tokens whose positions the text cannot carry.
struct Code {
  std::string text;
  std::vector<Mark> marks;
  /// The messages and positions of the `::core::compile_error!` invocations written into the code.
  std::vector<std::pair<std::string, Pos>> errors;
  /// Where each top-level item ends (just past its `;` or closing brace), in order.
  std::vector<std::uint32_t> item_ends;
};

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
  TokenStream() = default;
  explicit TokenStream(TokenView v) { append(v); }
  TokenStream(const TokenStream& other);
  TokenStream& operator=(const TokenStream& other);
  TokenStream(TokenStream&&) noexcept = default;
  TokenStream& operator=(TokenStream&&) noexcept = default;
  ~TokenStream();

  TokenView view() const { return {records().data(), records().size()}; }
  operator TokenView() const { return view(); }  // NOLINT: views are cheap
  std::size_t size() const { return records().size(); }
  bool empty() const { return form_ == Form::Text ? code_.text.empty() && code_.marks.empty() : tokens_.empty(); }
  const Token& operator[](std::size_t i) const { return records()[i]; }
  /// Makes room for n tokens (of a token stream) and `text_bytes` of their texts.
  void reserve(std::size_t n, std::size_t text_bytes = 0);
  void clear();

  void append(TokenView v);
  void append(const Token& t);
  void append(const TokenStream& s);

  void ident(std::string_view name, Pos pos = kCallSite, bool raw = false);
  /// Appends a run of punctuation such as `::` or `->`: all but the last joint.
  void punct(std::string_view chars, Pos pos = kCallSite);
  void literal(std::string_view source_text, Pos pos = kCallSite);
  void string_literal(std::string_view value, Pos pos = kCallSite);
  void unsuffixed_int(std::uint64_t value, Pos pos = kCallSite);
  void suffixed_int(std::uint64_t value, std::string_view suffix, Pos pos = kCallSite);

  /// Opens a group; returns the handle that close_group takes.
  std::size_t open_group(Delim d, Pos pos = kCallSite);
  void close_group(std::size_t handle);
  /// Appends `d( inner )` as one group.
  void group(Delim d, TokenView inner, Pos pos = kCallSite);
  void group(Delim d, const TokenStream& inner, Pos pos = kCallSite);

  /// The tokens, for editing in place; a text stream becomes a token stream.
  std::vector<Token>& raw_tokens();
  const std::vector<Token>& raw_tokens() const { return records(); }

  /// Turns the stream into a text stream: what is appended from now on is written as code.
  void write_as_code() { to_text(); }
  /// True when the stream holds generated source text rather than tokens.
  bool is_code() const { return form_ == Form::Text; }
  /// The source text of a text stream; nullptr for a token stream.
  const Code* as_code() const { return form_ == Form::Text ? &code_ : nullptr; }
  /// The stream as source text; a token stream is printed into text first.
  const Code& code();
  /// Moves the source text out, leaving the stream empty.
  Code take_code();
  /// Records an error invocation written at the end of the stream (for compile_error).
  void note_error(std::string message, Pos pos);

 private:
  friend class CodeWriter;
  enum class Form : std::uint8_t { Tokens, Text };

  const std::vector<Token>& records() const;
  void to_tokens();
  void to_text();
  /// Stores s in this stream's storage and returns the stored copy.
  TokenText keep(std::string_view s);
  /// Appends t, its text copied into this stream.
  void push(const Token& t);

  /// Chunks that token texts live in; a chunk never moves, so the texts stay put.
  struct TextStore {
    std::vector<std::unique_ptr<char[]>> chunks;
    char* free = nullptr;
    std::size_t left = 0;
    std::size_t size = 0;  ///< Of the last chunk; the next one is twice as big.

    TextStore() = default;
    TextStore(TextStore&& o) noexcept { *this = std::move(o); }
    TextStore& operator=(TextStore&& o) noexcept {
      chunks = std::move(o.chunks);
      free = std::exchange(o.free, nullptr);
      left = std::exchange(o.left, 0);
      size = std::exchange(o.size, 0);
      return *this;
    }
  };

  Form form_ = Form::Tokens;
  std::vector<Token> tokens_;
  TextStore store_;
  Code code_;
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
  Writing w_;
  /// Tokens lexed from code_, built on first read of a text stream.
  mutable std::unique_ptr<TokenStream> lexed_;
};

/// Copies v with the token trees at the given (sorted, disjoint, whole-subtree)
/// index ranges left out, fixing the extents of the groups around them; a punct
/// joined to a range left out, or ending the copy, is no longer joined. Groups
/// that lose tokens and puncts that lose their joint are no longer the input's own.
TokenStream copy_without(TokenView v, const std::vector<std::pair<std::size_t, std::size_t>>& cut);

/// True when both hold the same tokens (kind, text, spacing, delimiters); positions are ignored.
bool same_tokens(TokenView a, TokenView b);

/// Escapes text as the body of a Rust string literal (quotes included).
std::string quote_string(std::string_view value);

/// The tokens of generated code: its text lexed, with the positions its marks give.
/// Stops when the text does not lex, which the writer never produces.
TokenStream tokens_of_code(const Code& code);
/// The tokens of the part [begin, end) of generated code, which holds whole token trees.
TokenStream tokens_of_code(const Code& code, std::uint32_t begin, std::uint32_t end);

}  // namespace qv
