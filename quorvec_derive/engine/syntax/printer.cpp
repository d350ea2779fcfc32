// Printer: tokens to source text with rustc-like spacing; items back to tokens.
#include "syntax/printer.h"

#include <algorithm>
#include <vector>

#include "syntax/parser.h"

namespace qv {
namespace {

bool is_word(const Token& t) { return t.kind == TokenKind::Ident || t.kind == TokenKind::Literal; }

char open_char(Delim d) {
  switch (d) {
    case Delim::Paren: return '(';
    case Delim::Brace: return '{';
    case Delim::Bracket: return '[';
    case Delim::None: break;
  }
  return 0;
}

char close_char(Delim d) {
  switch (d) {
    case Delim::Paren: return ')';
    case Delim::Brace: return '}';
    case Delim::Bracket: return ']';
    case Delim::None: break;
  }
  return 0;
}

/// Spacing state carried along one printing pass.
class Spacer {
 public:
  /// Whether a space separates a and b, given what came before.
  bool space_between(const Token& a, const Token& b) const {
    if (must_separate(a, b)) return true;
    if (a.kind == TokenKind::Punct && a.joint) return false;  // a space would split the operator
    if (b.is_punct('!') && !b.joint && is_macro_name(a)) return false;  // `name!(...)`, `macro_rules! m`
    return looks_better_spaced(a, b);
  }

  void note(const Token& t, const Token* prev) {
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

 private:
  /// `a < b` follows an operand that cannot take generics; anything else opens them.
  static bool opens_generics(const Token& prev) {
    return prev.kind != TokenKind::Literal && prev.kind != TokenKind::Close;
  }

  static bool is_macro_name(const Token& t) {
    return t.kind == TokenKind::Ident && (t.raw || !is_keyword(t.text));
  }

  /// Keywords that name a path, and so behave like ordinary names around operators and groups.
  static bool is_path_keyword(std::string_view text) {
    return text == "self" || text == "Self" || text == "super" || text == "crate";
  }

  static bool is_plain_keyword(const Token& t) {
    return t.kind == TokenKind::Ident && !t.raw && is_keyword(t.text) && !is_path_keyword(t.text);
  }

  /// Whether a token after prev starts an operand, so that `*`, `-` or `!` there is unary.
  static bool starts_operand(const Token* prev) {
    if (!prev || prev->kind == TokenKind::Open) return true;
    if (prev->kind == TokenKind::Punct) return !prev->is_punct('?');
    return is_plain_keyword(*prev);
  }

  /// Keywords that a parenthesis or bracket keeps apart from (`let (a, b)`, `in [..]`), unlike calls.
  static bool keyword_before_group(const Token& a) {
    return is_plain_keyword(a) && a.text != "fn" && a.text != "pub" && a.text != "_";
  }

  /// Cases where dropping the space would change how the text lexes.
  static bool must_separate(const Token& a, const Token& b) {
    if (is_word(a) && is_word(b)) return true;
    // A lifetime's `'` does not join what precedes it, so `<'a` keeps `<` alone.
    if (a.kind == TokenKind::Punct && b.kind == TokenKind::Punct && !a.joint && !b.is_punct('\'')) return true;
    if (a.is_punct('/') && (b.is_punct('/') || b.is_punct('*'))) return true;
    if (is_word(a) && (b.is_punct('#') || b.is_punct('\''))) return true;
    if (a.kind == TokenKind::Literal && b.is_punct('.')) return true;
    return false;
  }

  bool looks_better_spaced(const Token& a, const Token& b) const {
    if (after_path_sep_ || unary_) return false;
    if (macro_bang_) return !(b.kind == TokenKind::Open && b.delim != Delim::Brace);
    if (arrow_) return true;
    if (a.is_punct('*') && (b.is_ident("const") || b.is_ident("mut"))) return false;
    if (b.is_punct(',') || b.is_punct(';') || b.is_punct('.') || b.is_punct('?')) return false;
    if (a.is_punct('.') || a.is_punct('#') || a.is_punct('$') || a.is_punct('&')) return false;
    if (b.is_punct(':')) return !(is_word(a) || a.is_punct('>') || a.kind == TokenKind::Close);
    if (b.kind == TokenKind::Open && b.delim != Delim::Brace) return opens_apart(a);
    if (a.is_punct('<') && generic_lt_) return false;
    if (b.is_punct('<')) return !(a.kind == TokenKind::Ident || a.kind == TokenKind::Close);
    if (b.is_punct('>') && angle_depth_ > 0) return false;
    if (a.is_punct('!')) return b.kind == TokenKind::Open;
    if (a.kind == TokenKind::Open) return a.delim == Delim::Brace && b.kind != TokenKind::Close;
    if (b.kind == TokenKind::Close) return b.delim == Delim::Brace;
    return true;
  }

  /// `f(x)`, `a[i]`, `#[attr]`, `Vec<[u8]>` hug their parenthesis or bracket.
  static bool opens_apart(const Token& a) {
    if (keyword_before_group(a) || a.is_open(Delim::Brace)) return true;
    return !(a.kind == TokenKind::Ident || a.kind == TokenKind::Close || a.kind == TokenKind::Open ||
             a.is_punct('>') || a.is_punct('<') || a.is_punct('&') || a.is_punct('*') || a.is_punct('#') ||
             a.is_punct('!'));
  }

  int angle_depth_ = 0;
  bool generic_lt_ = false;
  bool after_path_sep_ = false;
  bool unary_ = false;
  bool macro_bang_ = false;
  bool arrow_ = false;
};

void print_token(std::string& out, const Token& t) {
  switch (t.kind) {
    case TokenKind::Ident:
      if (t.raw) out += "r#";
      out += t.text;
      break;
    case TokenKind::Literal: out += t.text; break;
    case TokenKind::Punct: out += t.punct; break;
    case TokenKind::Open:
      if (char c = open_char(t.delim)) out += c;
      break;
    case TokenKind::Close:
      if (char c = close_char(t.delim)) out += c;
      break;
  }
}

bool is_invisible(const Token& t) {
  return (t.kind == TokenKind::Open || t.kind == TokenKind::Close) && t.delim == Delim::None;
}

/// Text at the start of a file that the lexer would skip as a shebang line: `#!` not followed
/// by `[` (the printer writes no comments, so only spaces can come between).
bool reads_as_shebang(std::string_view text) {
  if (text.substr(0, 2) != "#!") return false;
  const std::size_t next = text.find_first_not_of(' ', 2);
  return next == std::string_view::npos || text[next] != '[';
}

}  // namespace

void print_to(std::string& out, TokenView tokens) {
  const std::size_t start = out.size();
  Spacer spacer;
  const Token* prev = nullptr;
  for (const Token& t : tokens) {
    // Invisible delimiters print nothing; spacing looks through them.
    if (is_invisible(t)) continue;
    if (prev && spacer.space_between(*prev, t)) out += ' ';
    print_token(out, t);
    spacer.note(t, prev);
    prev = &t;
  }
  // `#!x` opening the text would lex as a shebang line and vanish; a space keeps it tokens.
  if (start == 0 && reads_as_shebang(out)) out.insert(out.begin(), ' ');
}

std::string print(TokenView tokens) {
  std::string out;
  out.reserve(tokens.size() * 4);
  print_to(out, tokens);
  return out;
}

namespace {

void collect_live(const std::vector<Attribute>& attrs, std::vector<std::uint32_t>& live) {
  for (const Attribute& a : attrs) live.push_back(a.range.begin);
}

void collect_live(const Fields& fields, std::vector<std::uint32_t>& live) {
  for (const Field& f : fields.list) collect_live(f.attrs, live);
}

}  // namespace

TokenStream print_item(const Item& item) {
  std::vector<std::uint32_t> live;
  collect_live(item.attrs, live);
  collect_live(item.fields, live);
  for (const Variant& v : item.variants) {
    collect_live(v.attrs, live);
    collect_live(v.fields, live);
  }
  std::sort(live.begin(), live.end());
  std::vector<std::pair<std::size_t, std::size_t>> cut;
  for (const Range& r : item.all_attrs) {
    if (!std::binary_search(live.begin(), live.end(), r.begin)) cut.emplace_back(r.begin, r.end);
  }
  if (cut.empty()) return TokenStream(item.tokens.view());
  std::sort(cut.begin(), cut.end());
  return copy_without(item.tokens.view(), cut);
}

}  // namespace qv
