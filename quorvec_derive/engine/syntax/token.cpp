// Token model: token buffers with their own text storage, generated code written as text, spacing.
#include "syntax/token.h"

#include <cstring>
#include <new>

#include "syntax/code_writer.h"
#include "syntax/parser.h"
#include "syntax/result.h"
#include "syntax/str.h"

namespace qv {

void internal_stop(Str message) { throw InternalStop{std::move(message)}; }

// ---- spacing -----------------------------------------------------------------

std::uint8_t TokenClass::word_bits(const Token& t) {
  if (t.word != 0) return t.word;
  std::uint8_t& bits = t.word;
  bits = kClassified;
  if (t.kind != TokenKind::Ident || t.raw) return bits;
  if (t.text.first_byte() == '$') return bits |= kKeyword | kPathKeyword | kDollarCrate;  // `$crate`, the only one
  const StrView w = t.text;
  if (!is_keyword(w)) return bits;
  bits |= kKeyword;
  if (w == "self" || w == "Self" || w == "super" || w == "crate") bits |= kPathKeyword;
  if (w == "fn" || w == "pub" || w == "_") bits |= kHugsGroups;
  if (w == "const" || w == "mut") bits |= kConstOrMut;
  return bits;
}

namespace {

/// The trait of each punct character that spacing tells apart, by character.
struct PunctTraits {
  std::uint32_t of[256] = {};

  constexpr PunctTraits() {
    constexpr std::pair<char, std::uint32_t> kChars[] = {
        {'\'', TokenClass::kQuote}, {'/', TokenClass::kSlash}, {'*', TokenClass::kStar},  {'#', TokenClass::kHash},
        {'.', TokenClass::kDot},    {'!', TokenClass::kBang},  {',', TokenClass::kComma}, {';', TokenClass::kSemi},
        {'?', TokenClass::kQuestion}, {'$', TokenClass::kDollar}, {'&', TokenClass::kAmp}, {':', TokenClass::kColon},
        {'>', TokenClass::kGt},     {'<', TokenClass::kLt},    {'-', TokenClass::kMinus},
    };
    for (const auto& [c, trait] : kChars) of[static_cast<unsigned char>(c)] = trait;
  }
};

constexpr PunctTraits kPunctTraits;

static_assert(TokenClass::kClose == TokenClass::kIdent << static_cast<int>(TokenKind::Close) &&
                  TokenClass::kLiteral == TokenClass::kIdent << static_cast<int>(TokenKind::Literal),
              "a kind's trait is its bit in TokenKind's order");

}  // namespace

TokenClass TokenClass::of(const Token& t) {
  TokenClass c{t.kind, t.delim, t.punct, kind_bit(t.kind) | (t.joint ? kJoint : 0u)};
  switch (t.kind) {
    case TokenKind::Ident: c.traits |= t.word != 0 ? t.word : word_bits(t); break;
    case TokenKind::Punct: c.traits |= kPunctTraits.of[static_cast<unsigned char>(t.punct)]; break;
    case TokenKind::Literal: break;
    case TokenKind::Open:
    case TokenKind::Close:
      if (t.delim == Delim::Brace) c.traits |= kBrace;
      break;
  }
  return c;
}

namespace {

using C = TokenClass;

// The small questions below are inline: at -Og, where the engine is built, only inline calls are.

inline bool is_macro_name(const TokenClass& t) { return t.only(C::kIdent | C::kKeyword, C::kIdent); }

inline bool is_plain_keyword(const TokenClass& t) { return t.only(C::kKeyword | C::kPathKeyword, C::kKeyword); }

/// `a < b` follows an operand that cannot take generics; anything else opens them.
inline bool opens_generics(const TokenClass& prev) { return !prev.any(C::kLiteral | C::kClose); }

/// Whether a token after prev starts an operand, so that `*`, `-` or `!` there is unary.
bool starts_operand(const TokenClass* prev) {
  if (!prev || prev->any(C::kOpen)) return true;
  if (prev->any(C::kPunct)) return !prev->any(C::kQuestion);
  return is_plain_keyword(*prev);
}

/// Keywords that a parenthesis or bracket keeps apart from (`let (a, b)`, `in [..]`), unlike calls.
inline bool keyword_before_group(const TokenClass& a) {
  return a.only(C::kKeyword | C::kPathKeyword | C::kHugsGroups, C::kKeyword);
}

/// An Open of parentheses or brackets.
inline bool opens_non_brace(const TokenClass& t) { return t.only(C::kOpen | C::kBrace, C::kOpen); }

/// Cases where dropping the space would change how the text lexes.
bool must_separate(const TokenClass& a, const TokenClass& b) {
  // Beyond two words, only a punct that follows can change how the text lexes, or `$crate`,
  // whose text starts with one.
  if (!b.any(C::kPunct | C::kDollarCrate)) return a.is_word() && b.is_word();
  // A lifetime's `'` does not join what precedes it, so `<'a` keeps `<` alone.
  if (a.only(C::kPunct | C::kJoint, C::kPunct) && !b.any(C::kQuote)) return true;
  if (a.any(C::kSlash) && b.any(C::kSlash | C::kStar)) return true;
  if (a.is_word() && b.any(C::kHash | C::kQuote)) return true;
  if (a.any(C::kLiteral) && b.any(C::kDot)) return true;
  return false;
}

/// `f(x)`, `a[i]`, `#[attr]`, `Vec<[u8]>` hug their parenthesis or bracket.
inline bool opens_apart(const TokenClass& a) {
  if (keyword_before_group(a) || a.only(C::kOpen | C::kBrace, C::kOpen | C::kBrace)) return true;
  return !a.any(C::kIdent | C::kClose | C::kOpen | C::kGt | C::kLt | C::kAmp | C::kStar | C::kHash | C::kBang);
}

}  // namespace

bool Spacer::space_between(const TokenClass& a, const TokenClass& b) const {
  if (must_separate(a, b)) return true;
  if (a.only(C::kPunct | C::kJoint, C::kPunct | C::kJoint)) return false;  // a space would split the operator
  // A quote before a name is a lifetime however its spacing came in: `' a` would not lex.
  if (a.any(C::kQuote) && b.any(C::kIdent)) return false;
  if (b.only(C::kBang | C::kJoint, C::kBang) && is_macro_name(a)) return false;  // `name!(...)`, `macro_rules! m`
  return looks_better_spaced(a, b);
}

void Spacer::note_punct(const TokenClass& t, const TokenClass* prev) {
  after_path_sep_ = t.any(C::kColon) && prev && prev->only(C::kColon | C::kJoint, C::kColon | C::kJoint);
  macro_bang_ = t.only(C::kBang | C::kJoint, C::kBang) && prev && is_macro_name(*prev);
  arrow_ = t.any(C::kGt) && prev && prev->only(C::kMinus | C::kJoint, C::kMinus | C::kJoint);
  unary_ = !macro_bang_ && t.any(C::kStar | C::kMinus | C::kBang) && starts_operand(prev);
  if (t.any(C::kLt)) {
    generic_lt_ = prev && opens_generics(*prev);
    if (generic_lt_) ++angle_depth_;
  } else if (t.any(C::kGt) && angle_depth_ > 0 && !arrow_) {
    --angle_depth_;
  }
}

bool Spacer::looks_better_spaced(const TokenClass& a, const TokenClass& b) const {
  if (after_path_sep_ || unary_) return false;
  if (macro_bang_) return !opens_non_brace(b);
  if (arrow_) return true;
  if (a.any(C::kStar) && b.any(C::kConstOrMut)) return false;
  if (b.any(C::kComma | C::kSemi | C::kDot | C::kQuestion)) return false;
  if (a.any(C::kDot | C::kHash | C::kDollar | C::kAmp)) return false;
  if (b.any(C::kColon)) return !a.any(C::kWord | C::kGt | C::kClose);
  if (opens_non_brace(b)) return opens_apart(a);
  if (a.any(C::kLt) && generic_lt_) return false;
  if (b.any(C::kLt)) return !a.any(C::kIdent | C::kClose);
  if (b.any(C::kGt) && angle_depth_ > 0) return false;
  if (a.any(C::kBang)) return b.any(C::kOpen);
  if (a.any(C::kOpen)) return a.any(C::kBrace) && !b.any(C::kClose);
  if (b.any(C::kClose)) return b.any(C::kBrace);
  return true;
}

void append_token_text(Str& out, const Token& t) {
  switch (t.kind) {
    case TokenKind::Ident:
      if (t.raw) out += "r#";
      out.append(t.text.data(), t.text.size());
      break;
    case TokenKind::Literal: out.append(t.text.data(), t.text.size()); break;
    case TokenKind::Punct: out += t.punct; break;
    case TokenKind::Open:
      if (t.delim == Delim::Paren) out += '(';
      if (t.delim == Delim::Brace) out += '{';
      if (t.delim == Delim::Bracket) out += '[';
      break;
    case TokenKind::Close:
      if (t.delim == Delim::Paren) out += ')';
      if (t.delim == Delim::Brace) out += '}';
      if (t.delim == Delim::Bracket) out += ']';
      break;
  }
}

// ---- the stream ----------------------------------------------------------------

// Delegating, so that a copy stopped by an exception is destroyed as a whole stream.
TokenStream::TokenStream(TokenView v) : TokenStream() { append(v); }
TokenStream::TokenStream(AsText) : txt_(), is_text_(true) {}

TokenStream::TokenStream(const TokenStream& other) : TokenStream() {
  if (other.is_code()) {
    become_text();
    txt_ = other.txt_;
    return;
  }
  tok().tokens.reserve(other.tok().tokens.size());
  for (const Token& t : other.tok().tokens) push(t);
}

TokenStream::TokenStream(TokenStream&& other) noexcept : is_text_(other.is_text_), lexed_(std::move(other.lexed_)) {
  if (is_text_) {
    new (&txt_) Text(std::move(other.txt_));
  } else {
    new (&tok_) Records(std::move(other.tok_));
  }
}

TokenStream& TokenStream::operator=(TokenStream&& other) noexcept {
  if (this == &other) return *this;
  if (is_text_ != other.is_text_) other.is_text_ ? become_text() : become_tokens();
  if (is_text_) {
    txt_ = std::move(other.txt_);
  } else {
    tok_ = std::move(other.tok_);
  }
  lexed_ = std::move(other.lexed_);
  return *this;
}

TokenStream& TokenStream::operator=(const TokenStream& other) {
  if (this != &other) {
    TokenStream copy(other);
    *this = std::move(copy);
  }
  return *this;
}

TokenStream::~TokenStream() { end_form(); }

void TokenStream::end_form() {
  if (is_text_) {
    txt_.~Text();
  } else {
    tok_.~Records();
  }
}

void TokenStream::become_tokens() {
  end_form();
  new (&tok_) Records();
  is_text_ = false;
}

void TokenStream::become_text() {
  end_form();
  new (&txt_) Text();
  is_text_ = true;
}

const Vec<Token>& TokenStream::records() const {
  if (!is_code()) return tok().tokens;
  if (!lexed_) lexed_ = Box<TokenStream>::make(tokens_of_code(txt().code));
  return lexed_->tok().tokens;
}

void TokenStream::to_tokens() {
  if (!is_code()) return;
  TokenStream tokens = lexed_ ? std::move(*lexed_) : tokens_of_code(txt().code);
  *this = std::move(tokens);
}

void TokenStream::to_text() {
  if (is_code()) return;
  lexed_.reset();
  if (tok().tokens.empty()) {  // most streams start out empty and are written as code at once
    become_text();
    return;
  }
  Records old = std::move(tok());  // holds the tokens and their texts until they are written
  become_text();
  CodeWriter(*this).tokens(TokenView{old.tokens.data(), old.tokens.size()});
}

TokenText TokenStream::keep(StrView s) {
  if (s.empty()) return {};
  stream_parts::TextStore& store = tok().store;
  if (s.size() > store.left) {
    const std::size_t grown = store.empty() ? 64 : 2 * store.size;
    store.grow(grown > s.size() ? grown : s.size());
  }
  char* at = store.free;
  std::memcpy(at, s.data(), s.size());
  store.free += s.size();
  store.left -= s.size();
  return TokenText(at, s.size());
}

void TokenStream::push(const Token& t) {
  Token& copy = tok().tokens.emplace_back(t);
  // Puncts and delimiters, about half of all tokens, have no text to keep.
  if (!t.text.empty()) copy.text = keep(t.text);
}

void TokenStream::reserve(std::size_t n, std::size_t text_bytes) {
  if (is_code()) return;
  tok().tokens.reserve(n);
  stream_parts::TextStore& store = tok().store;
  if (text_bytes > store.left) store.grow(text_bytes);
}

void TokenStream::clear() {
  become_tokens();
  lexed_.reset();
}

void TokenStream::append(TokenView v) {
  if (is_code()) {
    CodeWriter(*this).tokens(v);
    return;
  }
  tok().tokens.reserve(tok().tokens.size() + v.size());
  for (const Token& t : v) push(t);
}

void TokenStream::append(const Token& t) {
  if (is_code()) {
    CodeWriter(*this).token(t);
    return;
  }
  push(t);
}

void TokenStream::append(const TokenStream& s) {
  if (&s == this) {
    TokenStream copy(s);
    append(copy);
    return;
  }
  if (!s.is_code()) {
    append(s.view());
  } else if (!is_code() && tok().tokens.empty()) {
    *this = s;
  } else {
    CodeWriter(*this).code(s);
  }
}

void TokenStream::append(TokenStream&& s) {
  if (&s == this || !s.is_code()) {
    append(static_cast<const TokenStream&>(s));
  } else if (!is_code() && tok().tokens.empty()) {
    *this = std::move(s);
  } else {
    CodeWriter(*this).take(s);
  }
}

void TokenStream::ident(StrView name, Pos pos, bool raw) {
  Token t;
  t.kind = TokenKind::Ident;
  t.raw = raw;
  t.pos = pos;
  t.text = name;
  append(t);
}

void TokenStream::punct(StrView chars, Pos pos) {
  for (std::size_t i = 0; i < chars.size(); ++i) {
    Token t;
    t.kind = TokenKind::Punct;
    t.punct = chars[i];
    t.joint = i + 1 < chars.size();
    t.pos = pos;
    append(t);
  }
}

void TokenStream::literal(StrView source_text, Pos pos) {
  Token t;
  t.kind = TokenKind::Literal;
  t.pos = pos;
  t.text = source_text;
  append(t);
}

void TokenStream::string_literal(StrView value, Pos pos) { literal(quote_string(value), pos); }

void TokenStream::unsuffixed_int(std::uint64_t value, Pos pos) {
  char text[20];
  literal({text, write_decimal(value, text)}, pos);
}

void TokenStream::suffixed_int(std::uint64_t value, StrView suffix, Pos pos) {
  // Written into a buffer of the literal's own: a string per part and their concatenation cost more.
  char text[48];
  if (suffix.size() > sizeof text - 20) internal_stop("suffixed_int: the suffix is too long");
  const std::size_t digits = write_decimal(value, text);
  std::memcpy(text + digits, suffix.data(), suffix.size());
  literal({text, digits + suffix.size()}, pos);
}

std::size_t TokenStream::open_group(Delim d, Pos pos) {
  Token t;
  t.kind = TokenKind::Open;
  t.delim = d;
  t.pos = pos;
  append(t);
  return is_code() ? txt().code.marks.size() - 1 : tok().tokens.size() - 1;
}

void TokenStream::close_group(std::size_t handle) {
  Token t;
  t.kind = TokenKind::Close;
  if (is_code()) {
    t.delim = txt().code.marks[handle].delim;
    t.pos = txt().code.marks[handle].pos;
    append(t);
    return;
  }
  Vec<Token>& tokens = tok().tokens;
  t.delim = tokens[handle].delim;
  t.pos = tokens[handle].pos;
  push(t);
  tokens[handle].extent = static_cast<std::uint32_t>(tokens.size() - handle);
}

void TokenStream::group(Delim d, TokenView inner, Pos pos) {
  std::size_t h = open_group(d, pos);
  append(inner);
  close_group(h);
}

void TokenStream::group(Delim d, const TokenStream& inner, Pos pos) {
  std::size_t h = open_group(d, pos);
  append(inner);
  close_group(h);
}

void TokenStream::group(Delim d, TokenStream&& inner, Pos pos) {
  std::size_t h = open_group(d, pos);
  append(std::move(inner));
  close_group(h);
}

Vec<Token>& TokenStream::raw_tokens() {
  to_tokens();
  return tok().tokens;
}

const Code& TokenStream::code() {
  to_text();
  return txt().code;
}

Code TokenStream::take_code() {
  to_text();
  // Stays in text form, emptied: switching the variant back to tokens here
  // trips a false -Wfree-nonheap-object in GCC 12 at -O3.
  Code out = std::exchange(txt().code, Code{});
  txt().w = stream_parts::Writing{};
  lexed_.reset();
  return out;
}

void TokenStream::note_error(Str message, Pos pos) {
  to_text();
  txt().code.errors.emplace_back(std::move(message), pos);
}

// ---- writing code ----------------------------------------------------------------

stream_parts::Text& CodeWriter::text_of(TokenStream& out) {
  out.to_text();
  out.lexed_.reset();
  return out.txt();
}

CodeWriter::CodeWriter(TokenStream& out) : t_(text_of(out)) {}

std::uint32_t CodeWriter::space_for(const TokenClass& c) {
  if (t_.w.has_last && t_.w.spacer.space_between(t_.w.last, c)) t_.code.text += ' ';
  return size();
}

void CodeWriter::nest(const TokenClass& c) {
  if (c.kind == TokenKind::Open) {
    ++t_.w.depth;
    return;
  }
  if (c.kind == TokenKind::Close) --t_.w.depth;
  const bool ends_item = c.is_punct(';') || (c.kind == TokenKind::Close && c.delim == Delim::Brace);
  if (ends_item && t_.w.depth == 0) t_.code.item_ends.push_back(size());
}

void CodeWriter::noted(const TokenClass& c, std::uint32_t at, std::uint32_t end) {
  stream_parts::Writing& w = t_.w;
  if (w.has_second) {  // the usual case: how the text begins is known
    w.spacer.note(c, &w.last);
  } else if (w.has_last) {
    w.spacer.note(c, &w.last);
    second_starts(c, at);
  } else {
    w.spacer.note(c, &kFragmentStart);
    w.first_angle = w.spacer.angle_depth();
    w.first = c;
    w.first_len = end;  // the first token starts the text
    w.has_last = true;
  }
  w.last = c;
}

void CodeWriter::second_starts(const TokenClass& c, std::uint32_t at) {
  if (t_.w.has_second) return;
  t_.w.has_second = true;
  t_.w.second = c;
  t_.w.second_begin = at;
}

std::uint32_t CodeWriter::plain(const TokenClass& c, StrView text) {
  std::uint32_t at = space_for(c);
  t_.code.text += text;
  noted(c, at, size());
  return at;
}

void CodeWriter::unjoin_last() {
  if (!t_.w.has_last || t_.w.last.kind != TokenKind::Punct) return;
  t_.w.last.unjoin();
  Vec<Mark>& marks = t_.code.marks;
  if (!marks.empty() && marks.back().kind == Mark::Kind::Punct && marks.back().offset + marks.back().len == size())
    marks.back().joint = false;
}

void CodeWriter::leaf(const Token& t, bool marked) {
  const TokenClass c = TokenClass::of(t);
  const std::uint32_t at = space_for(c);
  append_token_text(t_.code.text, t);
  noted(c, at, size());
  if (!c.is_word()) nest(c);
  if (!marked) return;
  Mark m;
  m.offset = at;
  m.len = size() - at;
  m.pos = t.pos;
  m.kind = t.kind == TokenKind::Ident ? Mark::Kind::Ident
           : t.kind == TokenKind::Punct ? Mark::Kind::Punct
                                        : Mark::Kind::Literal;
  m.joint = t.joint;
  m.raw = t.raw;
  m.from_input = t.from_input;
  mark(m);
}

void CodeWriter::token(const Token& t) {
  if (t.kind != TokenKind::Open && t.kind != TokenKind::Close) {
    leaf(t, t.pos != kCallSite || t.from_input);
    return;
  }
  Mark m;
  m.kind = t.kind == TokenKind::Open ? Mark::Kind::Open : Mark::Kind::Close;
  m.delim = t.delim;
  m.pos = t.pos;
  m.from_input = t.from_input;
  if (t.delim == Delim::None) {  // prints nothing; spacing looks through it
    m.offset = size();
    mark(m);
    t_.w.depth += t.kind == TokenKind::Open ? 1 : -1;
    return;
  }
  const TokenClass c = TokenClass::of(t);
  m.offset = space_for(c);
  m.len = 1;
  append_token_text(t_.code.text, t);
  noted(c, m.offset, size());
  mark(m);
  nest(c);
}

namespace {

/// Whether the token's text lexes as more than one token: a literal such as `-1` (which macros
/// make from negative numbers), or `$crate` (which macro_rules! makes), the only texts that start
/// with a punct. Such a token travels on its own, where its mark says what its text stands for; in
/// a run, the lexed text would not.
[[gnu::always_inline]] inline bool lexes_apart(const Token& t) {
  const char first = t.text.first_byte();
  return first == '-' || first == '$';
}

/// What pristine comes down to for a tree of one token, which most are.
inline bool pristine_leaf(const Token& t) { return t.from_input && !lexes_apart(t); }

}  // namespace

bool CodeWriter::pristine(TokenView v, std::size_t i) {
  const std::size_t end = v.next(i);
  Pos expect = v[i].pos;
  for (std::size_t k = i; k < end; ++k, ++expect) {
    const Token& u = v[k];
    if (u.kind == TokenKind::Close) continue;  // takes a handle, shares its group's position
    if (!u.from_input || u.pos != expect) return false;
    if (u.kind == TokenKind::Open && u.delim == Delim::None) return false;  // no text to carry it
    if (lexes_apart(u)) return false;
  }
  return true;
}

void CodeWriter::tokens(TokenView v) {
  for (std::size_t i = 0; i < v.size();) {
    const Token& t = v[i];
    const std::size_t end = v.next(i);
    // A joint punct no longer followed by what it joined stands alone; rustc's own would still join.
    const bool loose_joint = t.kind == TokenKind::Punct && t.joint &&
                             (end == v.size() || !v[end].from_input || v[end].pos != t.pos + 1);
    if (t.kind == TokenKind::Close || loose_joint || !(end == i + 1 ? pristine_leaf(t) : pristine(v, i))) {
      token(t);
      ++i;
      continue;
    }
    std::uint32_t start = size();
    for (std::size_t k = i; k < end; ++k) {
      const TokenClass c = TokenClass::of(v[k]);
      const std::uint32_t at = space_for(c);
      if (k == i) start = at;
      append_token_text(t_.code.text, v[k]);
      noted(c, at, size());
      if (!c.is_word()) nest(c);  // only groups and `;` nest or end items
    }
    const auto count = static_cast<std::uint32_t>(end - i);
    Vec<Mark>& marks = t_.code.marks;
    if (!marks.empty()) {
      Mark& run = marks.back();
      const std::uint32_t run_end = run.offset + run.len;
      const bool adjacent = start == run_end || (start == run_end + 1 && t_.code.text[run_end] == ' ');
      if (run.kind == Mark::Kind::Input && adjacent && run.pos + run.count == t.pos) {
        run.len = size() - run.offset;
        run.count += count;
        i = end;
        continue;
      }
    }
    Mark m;
    m.offset = start;
    m.len = size() - start;
    m.pos = t.pos;
    m.count = count;
    m.kind = Mark::Kind::Input;
    m.from_input = true;
    mark(m);
    i = end;
  }
}

void CodeWriter::code(const TokenStream& other) { splice(const_cast<TokenStream&>(other), false); }

void CodeWriter::take(TokenStream& other) {
  // Worth it for large code only: the text written so far moves in front of the other's.
  splice(other, other.is_code() && other.txt().code.text.size() > 4096 && other.txt().code.text.size() > size());
}

void CodeWriter::splice(TokenStream& other, bool take_buffers) {
  stream_parts::Text& o = other.txt();
  Code& c = o.code;
  std::uint32_t base = size();
  std::int64_t shift = 0;  // added to the offsets of other's text from its second token on
  std::uint32_t first_end = 0;
  std::uint32_t kept = 0;  // offsets of other's text below it stay
  std::size_t used = 0;    // bytes of other's text written (respaced) so far
  if (o.w.has_last) {
    // Its first two tokens are spaced again, after what precedes them here.
    base = space_for(o.w.first);
    kept = first_end = o.w.first_len;
    noted(o.w.first, base, base + first_end);
    if (o.w.has_second) {
      const bool space = t_.w.spacer.space_between(o.w.first, o.w.second);
      if (o.w.second_begin - first_end != (space ? 1u : 0u)) {  // else the text goes in as it is
        t_.code.text.append(c.text.substr(0, first_end));
        if (space) t_.code.text += ' ';
        shift = static_cast<std::int64_t>(size()) - (static_cast<std::int64_t>(base) + o.w.second_begin);
        if (shift < 0) kept = o.w.second_begin;
        used = o.w.second_begin;
      }
      second_starts(o.w.second, static_cast<std::uint32_t>(base + o.w.second_begin + shift));
    }
  }
  const BakedPlacement p{base, kept, shift};
  const bool at_top = t_.w.depth == 0;
  Vec<Mark>& marks = t_.code.marks;
  if (take_buffers) {
    c.text.replace(0, used, t_.code.text);
    t_.code.text = std::move(c.text);
    for (Mark& m : c.marks) m.offset = p.at(m.offset);
    c.marks.insert(c.marks.begin(), marks.begin(), marks.end());
    marks = std::move(c.marks);
  } else {
    t_.code.text.append(c.text.data() + used, c.text.size() - used);
    const std::size_t from = marks.size();
    if (!c.marks.empty()) marks.insert(marks.end(), c.marks.begin(), c.marks.end());  // code at the call site has none
    for (std::size_t k = from; k < marks.size(); ++k) marks[k].offset = p.at(marks[k].offset);
  }
  if (!c.errors.empty()) t_.code.errors.insert(t_.code.errors.end(), c.errors.begin(), c.errors.end());
  if (at_top && !c.item_ends.empty()) items_end(p, {c.item_ends.data(), c.item_ends.size()});
  t_.w.depth += o.w.depth;
  if (!o.w.has_second) return;  // one token: the state noted above is the right one
  // Its angle depth counts on from its first token as noted here.
  const int depth = t_.w.spacer.angle_depth();
  t_.w.spacer = o.w.spacer;
  t_.w.spacer.set_angle_depth(depth + o.w.spacer.angle_depth() - o.w.first_angle);
  t_.w.last = o.w.last;
}

void CodeWriter::items_end(const BakedPlacement& p, Span<std::uint32_t> item_ends) {
  for (std::uint32_t e : item_ends) t_.code.item_ends.push_back(p.at(e - 1) + 1);
}

BakedPlacement CodeWriter::baked(const BakedText& b, StrView text) {
  t_.w.depth += b.group_depth;
  BakedPlacement p;
  p.start = space_for(b.first);
  p.kept = b.first_len;
  Str& out = t_.code.text;
  noted(b.first, p.start, p.start + b.first_len);
  if (!b.has_second) {  // the state noted is the one after the text
    out.append(text.data(), b.first_len);
    return p;
  }
  const bool space = b.second_depends_on_prev && t_.w.spacer.space_between(b.first, b.second);
  if (!b.second_depends_on_prev || b.second_begin - b.first_len == (space ? 1u : 0u)) {
    // Spaced as it was printed; offsets stay as they were.
    second_starts(b.second, p.start + b.second_begin);
    out.append(text.data(), text.size());
  } else {
    out.append(text.data(), b.first_len);
    if (space) out += ' ';
    p.shift = static_cast<std::int64_t>(size()) - static_cast<std::int64_t>(p.start + b.second_begin);
    if (p.shift < 0) p.kept = b.second_begin;
    second_starts(b.second, size());
    out.append(text.data() + b.second_begin, text.size() - b.second_begin);
  }
  // The angle depth counts on from the first token as noted here, by what the rest of the text changes.
  stream_parts::Writing& w = t_.w;
  const int depth = w.spacer.angle_depth() + b.angle_delta - b.first_angle;
  w.spacer = b.end;
  w.spacer.set_angle_depth(depth);
  w.last = b.last;
  return p;
}

// ---- token buffers -----------------------------------------------------------------

namespace {

/// Unjoins the last token of out: what it was joined to is not what comes next. A
/// punct that loses its joint is no longer the input's own, which would still join.
void drop_trailing_joint(Vec<Token>& out) {
  if (out.empty() || out.back().kind != TokenKind::Punct || !out.back().joint) return;
  out.back().joint = false;
  out.back().from_input = false;
}

}  // namespace

// The tokens after a cut, and after the end of v (often a window on a larger stream), are
// not the ones a punct before them was joined to.
TokenStream copy_without(TokenView v, const Vec<std::pair<std::size_t, std::size_t>>& cut) {
  TokenStream out;
  out.reserve(v.size());
  Vec<Token>& tokens = out.raw_tokens();
  Vec<std::size_t> open;  // indices in out of groups still open
  std::size_t next_cut = 0;
  for (std::size_t i = 0; i < v.size();) {
    if (next_cut < cut.size() && cut[next_cut].first == i) {
      i = cut[next_cut].second;
      ++next_cut;
      drop_trailing_joint(tokens);
      continue;
    }
    const Token& t = v[i];
    out.append(t);
    if (t.kind == TokenKind::Open) {
      open.push_back(tokens.size() - 1);
    } else if (t.kind == TokenKind::Close) {
      std::size_t h = open.back();
      open.pop_back();
      auto extent = static_cast<std::uint32_t>(tokens.size() - h);
      if (extent != tokens[h].extent) {
        // What is left of the group is not the group that came in.
        tokens[h].from_input = false;
        tokens.back().from_input = false;
      }
      tokens[h].extent = extent;
    }
    ++i;
  }
  drop_trailing_joint(tokens);
  return out;
}

bool same_tokens(TokenView a, TokenView b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const Token& x = a[i];
    const Token& y = b[i];
    if (x.kind != y.kind || x.text.view() != y.text.view() || x.raw != y.raw || x.punct != y.punct ||
        x.delim != y.delim || x.extent != y.extent)
      return false;
    if (x.kind == TokenKind::Punct && x.joint != y.joint) return false;
  }
  return true;
}

namespace {

/// The escape of a character in a string literal, or nullptr when it stands for itself.
const char* escape_of(char c) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\0': return "\\0";
    default: return nullptr;
  }
}

}  // namespace

Str quote_string(StrView value) {
  Str out;
  out.reserve(value.size() + 2);
  out += '"';
  std::size_t plain = 0;  // start of the run of characters that stand for themselves
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= ' ') continue;  // the usual case, without a call
    const char* escape = escape_of(c);
    if (escape == nullptr) continue;
    out.append(value.data() + plain, i - plain);
    out.append(escape, 2);
    plain = i + 1;
  }
  out.append(value.data() + plain, value.size() - plain);
  out += '"';
  return out;
}

}  // namespace qv
