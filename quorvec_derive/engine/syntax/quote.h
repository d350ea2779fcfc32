// Quasi-quoting builder: generated code written as the Rust text it produces.
#pragma once

#include <initializer_list>
#include <string_view>

#include "syntax/token.h"

namespace qv {

/// A named placeholder value for quote(): `$name` in the template is replaced by `tokens`.
struct Arg {
  std::string_view name;
  TokenView tokens;
};

/// A template lexed once and expanded many times, such as once per field.
class Template {
 public:
  /// Lexes the template; its own tokens will carry `pos`.
  explicit Template(std::string_view text, Pos pos = kCallSite);
  /// Appends the template to out with each `$name` replaced by its argument.
  void expand(TokenStream& out, std::initializer_list<Arg> args) const;
  TokenStream expanded(std::initializer_list<Arg> args) const;

 private:
  std::string_view text_;
  Pos pos_;
  TokenStream tokens_;
};

/// Appends the template's tokens to out. Template tokens carry `pos`; `$name`
/// is replaced by the tokens of the argument of that name, which keep theirs.
/// A template that does not lex, or names an unknown placeholder, is an internal stop.
void quote(TokenStream& out, std::string_view tmpl, std::initializer_list<Arg> args = {},
           Pos pos = kCallSite);

/// Returns the tokens of the template, as quote() would append them.
TokenStream quoted(std::string_view tmpl, std::initializer_list<Arg> args = {}, Pos pos = kCallSite);

/// Joins parts with `sep` between them (no trailing separator).
TokenStream join(std::initializer_list<TokenView> parts, std::string_view sep);
template <class Container>
TokenStream join_all(const Container& parts, std::string_view sep) {
  TokenStream out;
  bool first = true;
  for (const auto& p : parts) {
    if (!first) out.punct(sep);
    first = false;
    out.append(TokenView(p));
  }
  return out;
}

/// Single-token streams, handy as placeholder values.
TokenStream ident_tokens(std::string_view name, Pos pos = kCallSite);
TokenStream usize_literal(std::uint64_t value);

}  // namespace qv
