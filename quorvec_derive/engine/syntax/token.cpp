// Token model: token buffers with their own text storage, generated code written as text, spacing.
#include "syntax/token.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "syntax/code_writer.h"
#include "syntax/parser.h"
#include "syntax/result.h"

namespace qv {

void internal_stop(std::string message) { throw InternalStop{std::move(message)}; }

// ---- spacing -----------------------------------------------------------------

std::uint8_t TokenClass::word_bits(const Token& t) {
  if (t.word != 0) return t.word;
  std::uint8_t& bits = t.word;
  bits = kClassified;
  if (t.kind == TokenKind::Ident && !t.raw && is_keyword(t.text)) {
    const std::string_view w = t.text;
    bits |= kKeyword;
    if (w == "self" || w == "Self" || w == "super" || w == "crate") bits |= kPathKeyword;
    if (w == "fn" || w == "pub" || w == "_") bits |= kHugsGroups;
    if (w == "const" || w == "mut") bits |= kConstOrMut;
  }
  return bits;
}

TokenClass TokenClass::of(const Token& t) {
  TokenClass c;
  c.kind = t.kind;
  c.delim = t.delim;
  c.punct = t.punct;
  c.joint = t.joint;
  if (t.kind == TokenKind::Ident) {
    const std::uint8_t bits = word_bits(t);
    c.keyword = (bits & kKeyword) != 0;
    c.path_keyword = (bits & kPathKeyword) != 0;
    c.hugs_groups = (bits & kHugsGroups) != 0;
    c.const_or_mut = (bits & kConstOrMut) != 0;
  }
  return c;
}

namespace {

bool is_macro_name(const TokenClass& t) { return t.kind == TokenKind::Ident && !t.keyword; }

bool is_plain_keyword(const TokenClass& t) { return t.keyword && !t.path_keyword; }

/// `a < b` follows an operand that cannot take generics; anything else opens them.
bool opens_generics(const TokenClass& prev) {
  return prev.kind != TokenKind::Literal && prev.kind != TokenKind::Close;
}

/// Whether a token after prev starts an operand, so that `*`, `-` or `!` there is unary.
bool starts_operand(const TokenClass* prev) {
  if (!prev || prev->kind == TokenKind::Open) return true;
  if (prev->kind == TokenKind::Punct) return !prev->is_punct('?');
  return is_plain_keyword(*prev);
}

/// Keywords that a parenthesis or bracket keeps apart from (`let (a, b)`, `in [..]`), unlike calls.
bool keyword_before_group(const TokenClass& a) { return is_plain_keyword(a) && !a.hugs_groups; }

/// Cases where dropping the space would change how the text lexes.
bool must_separate(const TokenClass& a, const TokenClass& b) {
  if (a.is_word() && b.is_word()) return true;
  // A lifetime's `'` does not join what precedes it, so `<'a` keeps `<` alone.
  if (a.kind == TokenKind::Punct && b.kind == TokenKind::Punct && !a.joint && !b.is_punct('\'')) return true;
  if (a.is_punct('/') && (b.is_punct('/') || b.is_punct('*'))) return true;
  if (a.is_word() && (b.is_punct('#') || b.is_punct('\''))) return true;
  if (a.kind == TokenKind::Literal && b.is_punct('.')) return true;
  return false;
}

/// `f(x)`, `a[i]`, `#[attr]`, `Vec<[u8]>` hug their parenthesis or bracket.
bool opens_apart(const TokenClass& a) {
  if (keyword_before_group(a) || (a.kind == TokenKind::Open && a.delim == Delim::Brace)) return true;
  return !(a.kind == TokenKind::Ident || a.kind == TokenKind::Close || a.kind == TokenKind::Open ||
           a.is_punct('>') || a.is_punct('<') || a.is_punct('&') || a.is_punct('*') || a.is_punct('#') ||
           a.is_punct('!'));
}

}  // namespace

bool Spacer::space_between(const TokenClass& a, const TokenClass& b) const {
  if (must_separate(a, b)) return true;
  if (a.kind == TokenKind::Punct && a.joint) return false;  // a space would split the operator
  if (b.is_punct('!') && !b.joint && is_macro_name(a)) return false;  // `name!(...)`, `macro_rules! m`
  return looks_better_spaced(a, b);
}

void Spacer::note(const TokenClass& t, const TokenClass* prev) {
  after_path_sep_ = t.is_punct(':') && prev && prev->is_punct(':') && prev->joint;
  macro_bang_ = t.is_punct('!') && !t.joint && prev && is_macro_name(*prev);
  arrow_ = t.is_punct('>') && prev && prev->is_punct('-') && prev->joint;
  unary_ = !macro_bang_ && (t.is_punct('*') || t.is_punct('-') || t.is_punct('!')) && starts_operand(prev);
  if (t.is_punct('<')) {
    generic_lt_ = prev && opens_generics(*prev);
    if (generic_lt_) ++angle_depth_;
  } else if (t.is_punct('>') && angle_depth_ > 0 && !arrow_) {
    --angle_depth_;
  }
}

bool Spacer::looks_better_spaced(const TokenClass& a, const TokenClass& b) const {
  if (after_path_sep_ || unary_) return false;
  if (macro_bang_) return !(b.kind == TokenKind::Open && b.delim != Delim::Brace);
  if (arrow_) return true;
  if (a.is_punct('*') && b.const_or_mut) return false;
  if (b.is_punct(',') || b.is_punct(';') || b.is_punct('.') || b.is_punct('?')) return false;
  if (a.is_punct('.') || a.is_punct('#') || a.is_punct('$') || a.is_punct('&')) return false;
  if (b.is_punct(':')) return !(a.is_word() || a.is_punct('>') || a.kind == TokenKind::Close);
  if (b.kind == TokenKind::Open && b.delim != Delim::Brace) return opens_apart(a);
  if (a.is_punct('<') && generic_lt_) return false;
  if (b.is_punct('<')) return !(a.kind == TokenKind::Ident || a.kind == TokenKind::Close);
  if (b.is_punct('>') && angle_depth_ > 0) return false;
  if (a.is_punct('!')) return b.kind == TokenKind::Open;
  if (a.kind == TokenKind::Open) return a.delim == Delim::Brace && b.kind != TokenKind::Close;
  if (b.kind == TokenKind::Close) return b.delim == Delim::Brace;
  return true;
}

void append_token_text(std::string& out, const Token& t) {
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

TokenStream::TokenStream(const TokenStream& other)
    : form_(other.form_), code_(other.code_), w_(other.w_) {
  tokens_.reserve(other.tokens_.size());
  for (const Token& t : other.tokens_) push(t);
}

TokenStream& TokenStream::operator=(const TokenStream& other) {
  if (this != &other) {
    TokenStream copy(other);
    *this = std::move(copy);
  }
  return *this;
}

TokenStream::~TokenStream() = default;

const std::vector<Token>& TokenStream::records() const {
  if (form_ == Form::Tokens) return tokens_;
  if (!lexed_) lexed_ = std::make_unique<TokenStream>(tokens_of_code(code_));
  return lexed_->tokens_;
}

void TokenStream::to_tokens() {
  if (form_ == Form::Tokens) return;
  TokenStream tokens = lexed_ ? std::move(*lexed_) : tokens_of_code(code_);
  *this = std::move(tokens);
}

void TokenStream::to_text() {
  if (form_ == Form::Text) return;
  std::vector<Token> old = std::move(tokens_);
  TextStore old_store = std::move(store_);  // holds the texts of old until they are written
  *this = TokenStream();
  form_ = Form::Text;
  CodeWriter(*this).tokens(TokenView{old.data(), old.size()});
}

TokenText TokenStream::keep(std::string_view s) {
  if (s.empty()) return {};
  if (s.size() > store_.left) {
    const std::size_t grown = store_.chunks.empty() ? 64 : 2 * store_.size;
    store_.size = std::max(grown, s.size());
    store_.chunks.push_back(std::make_unique<char[]>(store_.size));
    store_.free = store_.chunks.back().get();
    store_.left = store_.size;
  }
  char* at = store_.free;
  std::memcpy(at, s.data(), s.size());
  store_.free += s.size();
  store_.left -= s.size();
  return TokenText(at, s.size());
}

void TokenStream::push(const Token& t) {
  tokens_.push_back(t);
  tokens_.back().text = keep(t.text);
}

void TokenStream::reserve(std::size_t n, std::size_t text_bytes) {
  if (form_ != Form::Tokens) return;
  tokens_.reserve(n);
  if (text_bytes > store_.left) {
    store_.size = text_bytes;
    store_.chunks.push_back(std::make_unique<char[]>(store_.size));
    store_.free = store_.chunks.back().get();
    store_.left = store_.size;
  }
}

void TokenStream::clear() { *this = TokenStream(); }

void TokenStream::append(TokenView v) {
  if (form_ == Form::Text) {
    CodeWriter(*this).tokens(v);
    return;
  }
  tokens_.reserve(tokens_.size() + v.size());
  for (const Token& t : v) push(t);
}

void TokenStream::append(const Token& t) {
  if (form_ == Form::Text) {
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
  if (s.form_ == Form::Tokens) {
    append(s.view());
  } else if (form_ == Form::Tokens && tokens_.empty()) {
    *this = s;
  } else {
    CodeWriter(*this).code(s);
  }
}

void TokenStream::ident(std::string_view name, Pos pos, bool raw) {
  Token t;
  t.kind = TokenKind::Ident;
  t.raw = raw;
  t.pos = pos;
  t.text = name;
  append(t);
}

void TokenStream::punct(std::string_view chars, Pos pos) {
  for (std::size_t i = 0; i < chars.size(); ++i) {
    Token t;
    t.kind = TokenKind::Punct;
    t.punct = chars[i];
    t.joint = i + 1 < chars.size();
    t.pos = pos;
    append(t);
  }
}

void TokenStream::literal(std::string_view source_text, Pos pos) {
  Token t;
  t.kind = TokenKind::Literal;
  t.pos = pos;
  t.text = source_text;
  append(t);
}

void TokenStream::string_literal(std::string_view value, Pos pos) { literal(quote_string(value), pos); }

void TokenStream::unsuffixed_int(std::uint64_t value, Pos pos) { literal(std::to_string(value), pos); }

void TokenStream::suffixed_int(std::uint64_t value, std::string_view suffix, Pos pos) {
  literal(std::to_string(value) + std::string(suffix), pos);
}

std::size_t TokenStream::open_group(Delim d, Pos pos) {
  Token t;
  t.kind = TokenKind::Open;
  t.delim = d;
  t.pos = pos;
  append(t);
  return form_ == Form::Text ? code_.marks.size() - 1 : tokens_.size() - 1;
}

void TokenStream::close_group(std::size_t handle) {
  Token t;
  t.kind = TokenKind::Close;
  if (form_ == Form::Text) {
    t.delim = code_.marks[handle].delim;
    t.pos = code_.marks[handle].pos;
    append(t);
    return;
  }
  t.delim = tokens_[handle].delim;
  t.pos = tokens_[handle].pos;
  push(t);
  tokens_[handle].extent = static_cast<std::uint32_t>(tokens_.size() - handle);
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

std::vector<Token>& TokenStream::raw_tokens() {
  to_tokens();
  return tokens_;
}

const Code& TokenStream::code() {
  to_text();
  return code_;
}

Code TokenStream::take_code() {
  to_text();
  Code out = std::move(code_);
  *this = TokenStream();
  return out;
}

void TokenStream::note_error(std::string message, Pos pos) {
  to_text();
  code_.errors.emplace_back(std::move(message), pos);
}

// ---- writing code ----------------------------------------------------------------

CodeWriter::CodeWriter(TokenStream& out) : out_(out) {
  out_.to_text();
  out_.lexed_.reset();
}

std::uint32_t CodeWriter::space_for(const TokenClass& c) {
  if (out_.w_.has_last && out_.w_.spacer.space_between(out_.w_.last, c)) out_.code_.text += ' ';
  return size();
}

void CodeWriter::nest(const TokenClass& c) {
  if (c.kind == TokenKind::Open) {
    ++out_.w_.depth;
    return;
  }
  if (c.kind == TokenKind::Close) --out_.w_.depth;
  const bool ends_item = c.is_punct(';') || (c.kind == TokenKind::Close && c.delim == Delim::Brace);
  if (ends_item && out_.w_.depth == 0) out_.code_.item_ends.push_back(size());
}

void CodeWriter::noted(const TokenClass& c, std::uint32_t at) {
  out_.w_.spacer.note(c, out_.w_.has_last ? &out_.w_.last : &kFragmentStart);
  if (!out_.w_.has_last) out_.w_.first_angle = out_.w_.spacer.angle_depth();
  starts(c, at);
  out_.w_.last = c;
}

void CodeWriter::starts(const TokenClass& c, std::uint32_t at) {
  if (!out_.w_.has_last) {
    out_.w_.first = c;
    out_.w_.first_len = size();  // the first token starts the text and was just written
    out_.w_.has_last = true;
  } else if (!out_.w_.has_second) {
    out_.w_.has_second = true;
    out_.w_.second = c;
    out_.w_.second_begin = at;
  }
}

std::uint32_t CodeWriter::plain(const TokenClass& c, std::string_view text) {
  std::uint32_t at = space_for(c);
  out_.code_.text += text;
  noted(c, at);
  return at;
}

void CodeWriter::unjoin_last() {
  if (!out_.w_.has_last || out_.w_.last.kind != TokenKind::Punct) return;
  out_.w_.last.joint = false;
  std::vector<Mark>& marks = out_.code_.marks;
  if (!marks.empty() && marks.back().kind == Mark::Kind::Punct && marks.back().offset + marks.back().len == size())
    marks.back().joint = false;
}

void CodeWriter::leaf(const Token& t, bool marked) {
  const TokenClass c = TokenClass::of(t);
  const std::uint32_t at = space_for(c);
  append_token_text(out_.code_.text, t);
  noted(c, at);
  nest(c);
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
    out_.w_.depth += t.kind == TokenKind::Open ? 1 : -1;
    return;
  }
  const TokenClass c = TokenClass::of(t);
  m.offset = space_for(c);
  m.len = 1;
  append_token_text(out_.code_.text, t);
  noted(c, m.offset);
  mark(m);
  nest(c);
}

bool CodeWriter::pristine(TokenView v, std::size_t i) {
  const std::size_t end = v.next(i);
  Pos expect = v[i].pos;
  for (std::size_t k = i; k < end; ++k, ++expect) {
    const Token& u = v[k];
    if (u.kind == TokenKind::Close) continue;  // takes a handle, shares its group's position
    if (!u.from_input || u.pos != expect) return false;
    if (u.kind == TokenKind::Open && u.delim == Delim::None) return false;  // no text to carry it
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
    if (t.kind == TokenKind::Close || loose_joint || !pristine(v, i)) {
      token(t);
      ++i;
      continue;
    }
    std::uint32_t start = size();
    for (std::size_t k = i; k < end; ++k) {
      const TokenClass c = TokenClass::of(v[k]);
      const std::uint32_t at = space_for(c);
      if (k == i) start = at;
      append_token_text(out_.code_.text, v[k]);
      noted(c, at);
      nest(c);
    }
    const auto count = static_cast<std::uint32_t>(end - i);
    std::vector<Mark>& marks = out_.code_.marks;
    if (!marks.empty()) {
      Mark& run = marks.back();
      const std::uint32_t run_end = run.offset + run.len;
      const bool adjacent = start == run_end || (start == run_end + 1 && out_.code_.text[run_end] == ' ');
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

void CodeWriter::code(const TokenStream& other) {
  const Code& c = other.code_;
  std::uint32_t base = size();
  std::int64_t shift = 0;  // added to the offsets of other's text from its second token on
  std::uint32_t first_end = 0;
  if (!other.w_.has_last) {
    out_.code_.text += c.text;
  } else {
    // Its first two tokens are spaced again, after what precedes them here.
    base = space_for(other.w_.first);
    first_end = other.w_.first_len;
    out_.code_.text.append(c.text, 0, first_end);
    noted(other.w_.first, base);
    if (other.w_.has_second) {
      if (out_.w_.spacer.space_between(other.w_.first, other.w_.second)) out_.code_.text += ' ';
      shift = static_cast<std::int64_t>(size()) - (static_cast<std::int64_t>(base) + other.w_.second_begin);
      starts(other.w_.second, size());
      out_.code_.text.append(c.text, other.w_.second_begin, std::string::npos);
    }
  }
  auto at = [&](std::uint32_t x) {
    return static_cast<std::uint32_t>(x < first_end ? base + x : static_cast<std::int64_t>(base) + x + shift);
  };
  for (Mark m : c.marks) {
    m.offset = at(m.offset);
    mark(m);
  }
  out_.code_.errors.insert(out_.code_.errors.end(), c.errors.begin(), c.errors.end());
  if (out_.w_.depth == 0) {
    for (std::uint32_t e : c.item_ends) out_.code_.item_ends.push_back(at(e - 1) + 1);
  }
  out_.w_.depth += other.w_.depth;
  if (!other.w_.has_second) return;  // one token: the state noted above is the right one
  // Its angle depth counts on from its first token as noted here.
  const int depth = out_.w_.spacer.angle_depth();
  out_.w_.spacer = other.w_.spacer;
  out_.w_.spacer.set_angle_depth(depth + other.w_.spacer.angle_depth() - other.w_.first_angle);
  out_.w_.last = other.w_.last;
}

BakedPlacement CodeWriter::baked(const BakedText& b, int group_base) {
  const BakedPlacement p = baked_text(b);
  baked_groups(b, p, group_base);
  return p;
}

BakedPlacement CodeWriter::baked_text(const BakedText& b) {
  BakedPlacement p;
  p.start = space_for(b.first);
  p.first_len = b.first_len;
  out_.code_.text.append(b.text.substr(0, b.first_len));
  noted(b.first, p.start);
  if (!b.has_second) return p;  // the state noted is the one after the text
  if (b.second_depends_on_prev) {
    if (out_.w_.spacer.space_between(b.first, b.second)) out_.code_.text += ' ';
    p.shift = static_cast<std::int64_t>(size()) - static_cast<std::int64_t>(p.start + b.second_begin);
  } else {
    // Spaced as it was printed; offsets stay as they were.
    out_.code_.text.append(b.text.substr(b.first_len, b.second_begin - b.first_len));
  }
  starts(b.second, p.at(b.second_begin));
  out_.code_.text.append(b.text.substr(b.second_begin));
  // The angle depth counts on from the first token as noted here, by what the rest of the text changes.
  const int depth = out_.w_.spacer.angle_depth() + b.angle_delta - b.first_angle;
  out_.w_.spacer = b.end;
  out_.w_.spacer.set_angle_depth(depth);
  out_.w_.last = b.last;
  return p;
}

void CodeWriter::baked_groups(const BakedText& b, const BakedPlacement& p, int group_base) {
  if (group_base == 0) {
    for (std::uint32_t e : b.item_ends) out_.code_.item_ends.push_back(p.at(e - 1) + 1);
  }
  out_.w_.depth += b.group_depth;
}

// ---- token buffers -----------------------------------------------------------------

namespace {

/// Unjoins the last token of out: what it was joined to is not what comes next. A
/// punct that loses its joint is no longer the input's own, which would still join.
void drop_trailing_joint(std::vector<Token>& out) {
  if (out.empty() || out.back().kind != TokenKind::Punct || !out.back().joint) return;
  out.back().joint = false;
  out.back().from_input = false;
}

}  // namespace

// The tokens after a cut, and after the end of v (often a window on a larger stream), are
// not the ones a punct before them was joined to.
TokenStream copy_without(TokenView v, const std::vector<std::pair<std::size_t, std::size_t>>& cut) {
  TokenStream out;
  out.reserve(v.size());
  std::vector<Token>& tokens = out.raw_tokens();
  std::vector<std::size_t> open;  // indices in out of groups still open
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
    if (x.kind != y.kind || x.text != y.text || x.raw != y.raw || x.punct != y.punct ||
        x.delim != y.delim || x.extent != y.extent)
      return false;
    if (x.kind == TokenKind::Punct && x.joint != y.joint) return false;
  }
  return true;
}

std::string quote_string(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  out += '"';
  for (char c : value) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default: out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace qv
