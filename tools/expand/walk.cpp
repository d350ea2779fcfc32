// Module walking: an explicit stack of bodies, scanned item by item or token tree by token tree.
#include "walk.h"

#include <string_view>
#include <utility>

#include "uses.h"

namespace qv::expand {
namespace {

constexpr std::string_view kInMacroRules = " in a macro_rules! body is not expanded";
constexpr std::string_view kInMacroCall = " in the input of a macro call is not expanded";
constexpr std::string_view kBehindCfgAttr = " behind cfg_attr is not expanded";
constexpr std::string_view kOnStatement = " on a statement is not expanded";
constexpr std::string_view kOnOtherItem = " on an item that is not a struct, enum or union is not expanded";

/// How a body is read: as items and statements (module, impl and trait bodies, blocks), or
/// as plain token trees (expressions, signatures), in which only groups and macro calls matter.
enum class BodyKind : unsigned char { Items, Trees };

struct Body {
  TokenView tokens;
  std::size_t next = 0;
  BodyKind kind = BodyKind::Items;
};

class Walker {
 public:
  SourceWalk run(TokenView file) {
    stack_.push_back(Body{file, 0, BodyKind::Items});
    while (!stack_.empty()) step();
    return std::move(found_);
  }

 private:
  void step() {
    Body& b = stack_.back();
    if (b.next >= b.tokens.size()) {
      stack_.pop_back();
      return;
    }
    if (b.kind == BodyKind::Trees) return next_tree(b);
    TokenView tokens = b.tokens;  // visit_item() may grow the stack
    ItemSpan span = next_item(tokens, b.next);
    b.next = span.end;
    visit_item(tokens, std::move(span));
  }

  void visit_item(TokenView body, ItemSpan span) {
    note_attributes(body, span);
    bool item = span.shape != ItemShape::Statement && span.shape != ItemShape::InnerAttribute;
    if (item && first_use(body, span)) {
      found_.items.push_back(MacroItem{body, std::move(span)});
      return;
    }
    switch (span.shape) {
      case ItemShape::Module:
      case ItemShape::ImplOrTrait:
      case ItemShape::Function:
        if (span.body != 0) push(body.inner(span.body), BodyKind::Items);
        break;
      case ItemShape::MacroCall:
        note_macro_body(body.inner(span.body), span.macro_rules);
        break;
      case ItemShape::Statement:
      case ItemShape::Other:
        push(body.sub(span.head, span.end), BodyKind::Trees);
        break;
      case ItemShape::Adt:
      case ItemShape::InnerAttribute:
        break;
    }
  }

  /// A brace group holds statements and items; other groups hold more trees; a macro call's
  /// input is only looked through for uses.
  void next_tree(Body& b) {
    TokenView v = b.tokens;
    std::size_t i = b.next;
    if (std::optional<MacroCallSpan> call = macro_call_at(v, i)) {
      b.next = call->end;
      return note_macro_body(v.inner(call->group), call->macro_rules);
    }
    b.next = v.next(i);
    if (v[i].kind != TokenKind::Open) return;
    push(v.inner(i), v[i].delim == Delim::Brace ? BodyKind::Items : BodyKind::Trees);
  }

  void push(TokenView tokens, BodyKind kind) {
    if (!tokens.empty()) stack_.push_back(Body{tokens, 0, kind});
  }

  /// Notes our macros behind `cfg_attr` on the item, on a statement, and our derives on an item
  /// that is no struct, enum or union: none of them apply.
  void note_attributes(TokenView body, const ItemSpan& span) {
    for (std::size_t hash : span.attrs) {
      mentions_.clear();
      mentions_in_attribute(body, hash, mentions_);
      for (const Mention& m : mentions_) {
        if (m.behind_cfg_attr) {
          note(body[m.at].pos, m.macro, kBehindCfgAttr);
        } else if (span.shape == ItemShape::Statement) {
          note(body[m.at].pos, m.macro, kOnStatement);
        } else if (span.shape != ItemShape::Adt && m.macro.starts_with("derive")) {
          note(body[m.at].pos, m.macro, kOnOtherItem);
        }
      }
    }
  }

  /// Notes every use of our macros in a macro's input; the macro decides what they become.
  void note_macro_body(TokenView group, bool macro_rules) {
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (!outer_attr_at(group, i) && !inner_attr_at(group, i)) continue;
      mentions_.clear();
      mentions_in_attribute(group, i, mentions_);
      for (const Mention& m : mentions_) note(group[m.at].pos, m.macro, macro_rules ? kInMacroRules : kInMacroCall);
    }
  }

  void note(Pos where, std::string_view macro, std::string_view why) {
    found_.unexpanded.push_back(Unexpanded{where, std::string(macro) + std::string(why)});
  }

  std::vector<Body> stack_;
  std::vector<Mention> mentions_;
  SourceWalk found_;
};

}  // namespace

SourceWalk walk_source(TokenView file) { return Walker().run(file); }

}  // namespace qv::expand
