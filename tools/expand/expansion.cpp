// Expansion of one item: inputs as rustc hands them to each macro, engine calls, outputs scanned again and printed.
#include "expansion.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "lib.h"
#include "literal.h"
#include "syntax/printer.h"
#include "uses.h"

namespace qv::expand {
namespace {

/// Macro outputs are scanned again at most this many times, as rustc's recursion limit does.
constexpr int kMaxRescanDepth = 16;
/// Module bodies deeper than this are not indented further, so output stays linear in size.
constexpr std::size_t kMaxIndent = 16;

constexpr const char* kRecursionLimit = "recursion limit reached while expanding macro output";

using Cuts = Vec<std::pair<std::size_t, std::size_t>>;

/// Frame::input_cuts before the first input is built.
constexpr std::size_t kNoInput = static_cast<std::size_t>(-1);

bool joint_punct(const Token& t) { return t.kind == TokenKind::Punct && t.joint; }

/// Cuts that remove our entries from one derive list (or the whole attribute if nothing stays).
/// A run of our entries goes with the commas after it; a run that ends the list takes
/// the comma before it instead, so `derive(A, ULE)` becomes `derive(A)`.
void derive_cuts(const AttrUse& a, const std::vector<DeriveEntry>& entries, Cuts& cuts) {
  bool any_kept = std::any_of(entries.begin(), entries.end(), [](const DeriveEntry& e) { return !e.ours; });
  if (!any_kept) {
    cuts.emplace_back(a.hash, a.end);
    return;
  }
  for (std::size_t n = 0; n < entries.size();) {
    if (!entries[n].ours) {
      ++n;
      continue;
    }
    std::size_t run = n;
    while (n < entries.size() && entries[n].ours) ++n;
    if (n < entries.size()) {
      cuts.emplace_back(entries[run].begin, entries[n].begin);
    } else {
      const DeriveEntry& last = entries[n - 1];
      cuts.emplace_back(entries[run - 1].comma, last.comma != 0 ? last.comma + 1 : last.end);
    }
  }
}

/// Where tokens stand in the expansion: how many macro outputs deep, what their call site is.
struct Context {
  int depth = 0;          ///< How many macro outputs deep these tokens are.
  Pos site = kCallSite;   ///< Stands for kCallSite positions inside these tokens.
  std::size_t indent = 0;
};

/// One derive macro to call, where its errors at the call site go, and its input.
struct DeriveCall {
  bool varule = false;
  Pos site = kCallSite;
  std::size_t derives_before = 0;  ///< Derive attributes rustc has removed from its input (its own included).
};

/// A frame of the work stack: tokens scanned item by item, derive calls made one at a time, or
/// a macro's output gone through item by item.
struct Frame {
  enum class Kind : unsigned char { Scan, Derives, Output } kind = Kind::Scan;
  Context at;
  TokenView tokens;                     ///< Scan: what is scanned. Derives: the item.
  std::unique_ptr<TokenStream> owned;   ///< The macro output that `tokens` views, if any.
  std::size_t next = 0;                 ///< Scan: next token. Derives: next call.
  bool closes_module = false;           ///< Scan: a module body; its `}` follows.
  // Derives only.
  std::vector<DeriveCall> calls;
  Cuts derive_attrs;                    ///< Every derive attribute up to the last call's, in order.
  TokenStream input;                    ///< Input of the calls whose derives_before is input_cuts.
  std::size_t input_cuts = kNoInput;
  // Output only: the generated code, the next of its items, and where that item starts.
  Code code;
  std::uint32_t output_at = 0;
};

/// Builds the output text: an item per line, a blank line between items of one body.
class TextWriter {
 public:
  void item(TokenView t, std::size_t indent) {
    start_line(indent, !block_start_, !t.empty() && t[0].kind == TokenKind::Punct);
    block_start_ = false;
    print_to(out_, t);
    glued_ = !t.empty() && joint_punct(t[t.size() - 1]);
  }
  void open_module(TokenView header, std::size_t indent) {
    item(header, indent);
    if (!glued_) out_ += ' ';
    out_ += '{';
    glued_ = false;
    block_start_ = true;
  }
  void close_module(std::size_t indent) {
    start_line(indent, false, false);
    out_ += '}';
    glued_ = false;
    block_start_ = false;
  }
  /// Generated code as the engine wrote it, text[begin, end), on lines of its own. The text is
  /// taken over when it is the larger: a large output is then never held twice.
  void code(Str& text, std::size_t begin, std::size_t end, std::size_t indent, bool last_use) {
    if (begin >= end) return;
    start_line(indent, !block_start_, false);
    block_start_ = false;
    glued_ = false;
    if (last_use && end - begin > (std::size_t{1} << 16) && end - begin > out_.size()) {
      text.resize(end);
      text.replace(0, begin, out_);
      out_ = std::move(text);
      return;
    }
    out_.append(text.substr(begin, end - begin));
  }
  Str finish() { return std::move(out_); }

 private:
  /// `punct_follows`: what comes next starts with a punct, which a joint punct before it must touch.
  /// (The punct it was joined to in the source may have been a removed attribute's `#`.)
  void start_line(std::size_t indent, bool blank, bool punct_follows) {
    if (glued_ && punct_follows) return;
    if (!out_.empty()) out_ += blank ? "\n\n" : "\n";
    out_.append(4 * std::min(indent, kMaxIndent), ' ');
  }

  Str out_;
  bool glued_ = false;
  bool block_start_ = true;  ///< Nothing written since the item or a module body began.
};

class ItemExpander {
 public:
  explicit ItemExpander(Diagnostics& diagnostics) : diagnostics_(diagnostics) {}

  ItemExpansion run(TokenView body, const ItemSpan& span) {
    handle(Context{}, body, span);
    while (!stack_.empty()) step();
    return ItemExpansion{writer_.finish(), calls_};
  }

 private:
  void step() {
    Frame& f = stack_.back();
    if (f.kind == Frame::Kind::Derives) return next_derive(f);
    if (f.kind == Frame::Kind::Output) return next_output_item(f);
    if (f.next >= f.tokens.size()) {
      bool closes = f.closes_module;
      std::size_t indent = f.at.indent;
      stack_.pop_back();  // frees the macro output it scanned
      if (closes) writer_.close_module(indent - 1);
      return;
    }
    ItemSpan span = next_item(f.tokens, f.next);
    f.next = span.end;
    Context at = f.at;
    TokenView tokens = f.tokens;  // handle() may grow the stack; the tokens stay put
    handle(at, tokens, span);
  }

  void handle(const Context& at, TokenView body, const ItemSpan& span) {
    TokenView item = body.sub(span.begin, span.end);
    if (std::optional<FirstUse> use = first_use(body, span)) {
      if (at.depth >= kMaxRescanDepth) {
        diagnostics_.error(resolve(item[use->use.hash].pos, at.site), kRecursionLimit);
        return writer_.item(item, at.indent);
      }
      if (use->use.kind == MacroKind::Derive) return expand_derives(at, item, span, use->attr);
      return expand_attribute(at, item, use->use);
    }
    if (span.shape == ItemShape::Module) {
      std::size_t open = span.body - span.begin;
      writer_.open_module(item.sub(0, open), at.indent);
      Frame f;
      f.at = Context{at.depth, at.site, at.indent + 1};
      f.tokens = item.inner(open);
      f.closes_module = true;
      stack_.push_back(std::move(f));
      return;
    }
    writer_.item(item, at.indent);
  }

  /// An attribute macro gets the item without its own attribute; its output replaces the item.
  void expand_attribute(const Context& at, TokenView item, const AttrUse& a) {
    TokenStream input = copy_without(item, {{a.hash, a.end}});
    TokenStream args = a.args != 0 ? TokenStream(item.inner(a.args)) : TokenStream();
    Pos site = resolve(item[a.hash].pos, at.site);
    ++calls_;
    // Moved in, so that a wide item is not held twice.
    qv::MacroKind macro = a.kind == MacroKind::MakeUle ? qv::MacroKind::MakeUle : qv::MacroKind::MakeVarUle;
    Expansion out = expand_call(macro, args, std::move(input));
    check_output(out, site);
    push_output_items(Context{at.depth + 1, site, at.indent}, std::move(out.tokens));
  }

  /// Our derives in the derive lists from attribute `first` on, up to the next attribute macro:
  /// the item stays without our entries, and each entry's output follows it. Like rustc, a derive
  /// gets the item without the derive attributes expanded so far, its own included; the entries of
  /// one list share that input.
  void expand_derives(const Context& at, TokenView item, const ItemSpan& span, std::size_t first) {
    Frame derives;
    derives.kind = Frame::Kind::Derives;
    derives.at = at;
    derives.tokens = item;
    Cuts ours;
    for (std::size_t n = 0; n < span.attrs.size(); ++n) {
      AttrUse a = read_attribute(item, span.attrs[n] - span.begin);
      if (n > first && (a.kind == MacroKind::MakeUle || a.kind == MacroKind::MakeVarule)) break;
      if (a.kind != MacroKind::Derive) continue;
      derives.derive_attrs.emplace_back(a.hash, a.end);
      if (n < first) continue;  // a derive list without ours, expanded by rustc before ours
      std::vector<DeriveEntry> entries = derive_entries(item, a.args);
      if (!has_ours(entries)) continue;
      Pos site = resolve(item[a.hash].pos, at.site);
      for (const DeriveEntry& e : entries)
        if (e.ours) derives.calls.push_back(DeriveCall{e.varule, site, derives.derive_attrs.size()});
      derive_cuts(a, entries, ours);
    }
    std::sort(ours.begin(), ours.end());
    stack_.push_back(std::move(derives));
    // The item comes out first, so its frame goes on top.
    push_output(Context{at.depth + 1, at.site, at.indent}, copy_without(item, ours));
  }

  /// Makes the next derive call of the frame and queues its output for scanning.
  void next_derive(Frame& f) {
    if (f.next >= f.calls.size()) {
      stack_.pop_back();
      return;
    }
    const DeriveCall call = f.calls[f.next++];
    if (call.derives_before != f.input_cuts) {
      Cuts cuts;
      cuts.insert(cuts.end(), f.derive_attrs.begin(), f.derive_attrs.begin() + call.derives_before);
      f.input = copy_without(f.tokens, cuts);
      f.input_cuts = call.derives_before;
    }
    ++calls_;
    // The last call on an input takes it over instead of copying it.
    const bool last_on_input = f.next >= f.calls.size() || f.calls[f.next].derives_before != call.derives_before;
    TokenStream input = last_on_input ? std::move(f.input) : f.input;
    if (last_on_input) f.input_cuts = kNoInput;
    Expansion out = expand_call(call.varule ? qv::MacroKind::VarUleDerive : qv::MacroKind::UleDerive, {}, std::move(input));
    check_output(out, call.site);
    Context at{f.at.depth + 1, call.site, f.at.indent};
    if (f.next >= f.calls.size()) stack_.pop_back();  // done: free the input before scanning the output
    push_output_items(at, std::move(out.tokens));
  }

  /// A macro's output, gone through item by item: the items it made itself hold no use of our
  /// macros and are printed as the engine wrote them; what it passes on from its input (the
  /// annotated item) is turned back into tokens and scanned again.
  void push_output_items(const Context& at, TokenStream tokens) {
    Frame f;
    f.kind = Frame::Kind::Output;
    f.at = at;
    f.code = tokens.take_code();
    stack_.push_back(std::move(f));
  }

  void next_output_item(Frame& f) {
    Code& code = f.code;
    const auto text_end = static_cast<std::uint32_t>(code.text.size());
    const std::uint32_t begin = f.output_at;
    const std::uint32_t end = f.next < code.item_ends.size() ? code.item_ends[f.next] : text_end;
    const std::size_t first = code.text.find_first_not_of(' ', begin);
    if (begin >= text_end || first == Str::npos || first >= end) {
      stack_.pop_back();
      return;
    }
    ++f.next;
    f.output_at = end;
    if (!from_input_at(code, static_cast<std::uint32_t>(first))) {
      const bool last = code.text.find_first_not_of(' ', end) == Str::npos;
      writer_.code(f.code.text, first, end, f.at.indent, last);
      return;
    }
    Frame scan;
    scan.at = f.at;
    scan.owned = std::make_unique<TokenStream>(tokens_of_code(code, static_cast<std::uint32_t>(first), end));
    scan.tokens = scan.owned->view();
    stack_.push_back(std::move(scan));
  }

  /// Whether the token at offset came from the macro's input.
  static bool from_input_at(const Code& code, std::uint32_t offset) {
    auto m = std::lower_bound(code.marks.begin(), code.marks.end(), offset,
                              [](const Mark& mark, std::uint32_t at) { return mark.offset < at; });
    return m != code.marks.end() && m->offset == offset && m->from_input;
  }

  void push_output(const Context& at, TokenStream tokens) {
    Frame f;
    f.at = at;
    f.owned = std::make_unique<TokenStream>(std::move(tokens));
    f.tokens = f.owned->view();
    stack_.push_back(std::move(f));
  }

  /// Reports the compile errors in a macro's output and its internal stop, if any.
  void check_output(const Expansion& out, Pos site) {
    if (out.stop) diagnostics_.error(site, "internal stop: " + *out.stop);
    if (const Code* code = out.tokens.as_code()) {
      // Generated code lists the errors written into it, so its text need not be lexed to find them.
      for (const auto& [message, pos] : code->errors) diagnostics_.error(resolve(pos, site), message);
      return;
    }
    TokenView v = out.tokens.view();
    for (std::size_t i = 0; i + 9 < v.size(); ++i) {
      if (!is_compile_error_at(v, i)) continue;
      std::optional<std::string> message = unescape_string_literal(v[i + 8].text);
      diagnostics_.error(resolve(v[i].pos, site), message ? *message : v[i + 8].text);
    }
  }

  /// `:: core :: compile_error ! { "..." }` made by the macro (not copied from its input).
  static bool is_compile_error_at(TokenView v, std::size_t i) {
    return path_sep_at(v, i) && !v[i].from_input && v[i + 2].is_ident("core") && path_sep_at(v, i + 3) &&
           v[i + 5].is_ident("compile_error") && v[i + 6].is_punct('!') && v[i + 7].is_open(Delim::Brace) &&
           v[i + 7].extent == 3 && v[i + 8].kind == TokenKind::Literal;
  }

  static Pos resolve(Pos p, Pos site) { return p == kCallSite ? site : p; }

  Diagnostics& diagnostics_;
  std::vector<Frame> stack_;
  TextWriter writer_;
  std::size_t calls_ = 0;
};

}  // namespace

ItemExpansion expand_item(TokenView body, const ItemSpan& span, Diagnostics& diagnostics) {
  return ItemExpander(diagnostics).run(body, span);
}

}  // namespace qv::expand
