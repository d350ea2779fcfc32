// Quasi-quoting builder: lexes a template and splices placeholder values into it.
#include "syntax/quote.h"

#include <string>
#include <vector>

#include "syntax/lexer.h"
#include "syntax/result.h"

namespace qv {
namespace {

const Arg& find_arg(std::initializer_list<Arg> args, std::string_view name, std::string_view tmpl) {
  for (const Arg& a : args) {
    if (a.name == name) return a;
  }
  internal_stop("quote: no value for `$" + std::string(name) + "` in template `" + std::string(tmpl) + "`");
}

void unjoin_last(TokenStream& out) {
  if (!out.empty() && out.raw_tokens().back().kind == TokenKind::Punct) out.raw_tokens().back().joint = false;
}

}  // namespace

Template::Template(std::string_view text, Pos pos) : text_(text), pos_(pos) {
  LexResult lexed = lex(text, nullptr, pos);
  if (!lexed.ok) internal_stop("quote: template does not lex: " + lexed.error.message);
  tokens_ = std::move(lexed.tokens);
}

void Template::expand(TokenStream& out, std::initializer_list<Arg> args) const {
  TokenView t = tokens_.view();
  std::vector<std::size_t> open;  // indices in out of the template's groups still open
  for (std::size_t i = 0; i < t.size(); ++i) {
    const Token& tok = t[i];
    if (tok.is_punct('$') && i + 1 < t.size() && t[i + 1].kind == TokenKind::Ident) {
      out.append(find_arg(args, t[i + 1].text, text_).tokens);
      unjoin_last(out);  // a fragment's trailing punct never fuses with the template's
      ++i;
    } else if (tok.kind == TokenKind::Open) {
      open.push_back(out.open_group(tok.delim, pos_));
    } else if (tok.kind == TokenKind::Close) {
      out.close_group(open.back());
      open.pop_back();
    } else {
      out.append(tok);
      if (i + 1 < t.size() && t[i + 1].is_punct('$')) unjoin_last(out);
    }
  }
}

TokenStream Template::expanded(std::initializer_list<Arg> args) const {
  TokenStream out;
  expand(out, args);
  return out;
}

void quote(TokenStream& out, std::string_view tmpl, std::initializer_list<Arg> args, Pos pos) {
  Template(tmpl, pos).expand(out, args);
}

TokenStream quoted(std::string_view tmpl, std::initializer_list<Arg> args, Pos pos) {
  TokenStream out;
  quote(out, tmpl, args, pos);
  return out;
}

TokenStream join(std::initializer_list<TokenView> parts, std::string_view sep) { return join_all(parts, sep); }

TokenStream ident_tokens(std::string_view name, Pos pos) {
  TokenStream out;
  out.ident(name, pos);
  return out;
}

TokenStream usize_literal(std::uint64_t value) {
  TokenStream out;
  out.suffixed_int(value, "usize");
  return out;
}

}  // namespace qv
