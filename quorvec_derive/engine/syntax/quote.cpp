// Quasi-quoting builder: prepares a template once, then writes its text with placeholder values spliced in.
#include "syntax/quote.h"

#include "syntax/lexer.h"
#include "syntax/result.h"
#include "syntax/str.h"
#include "syntax/vec.h"

namespace qv {
namespace {

bool is_placeholder(TokenView t, std::size_t i) {
  return t[i].is_punct('$') && i + 1 < t.size() && t[i + 1].kind == TokenKind::Ident;
}

/// The placeholders inside a group: none, or a range of them (counted in template order).
struct HoleRange {
  bool any = false;
  std::uint32_t first = 0;
  std::uint32_t last = 0;
};

/// For each Open and Close token, the placeholders somewhere inside its group.
Vec<HoleRange> groups_with_placeholders(TokenView t) {
  Vec<HoleRange> holds(t.size());
  Vec<std::size_t> open;
  std::uint32_t hole = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].kind == TokenKind::Open) open.push_back(i);
    if (t[i].kind == TokenKind::Close) {
      holds[i] = holds[open.back()];
      open.pop_back();
    }
    if (is_placeholder(t, i)) {
      for (std::size_t o : open) {
        if (!holds[o].any) holds[o] = {true, hole, hole};
        holds[o].last = hole;
      }
      ++hole;
      ++i;
    }
  }
  return holds;
}

/// Whether an argument holds tokens that carry a position or come from the input.
bool has_marked_tokens(const Arg& a) {
  if (a.stream != nullptr) {
    if (const Code* code = a.stream->as_code()) return !code->marks.empty();
  }
  const TokenView v = a.stream != nullptr ? a.stream->view() : a.tokens;
  for (const Token& t : v)
    if (t.pos != kCallSite || t.from_input) return true;
  return false;
}

Mark::Kind mark_kind(TokenKind k) {
  switch (k) {
    case TokenKind::Ident: return Mark::Kind::Ident;
    case TokenKind::Punct: return Mark::Kind::Punct;
    case TokenKind::Literal: return Mark::Kind::Literal;
    case TokenKind::Open: return Mark::Kind::Open;
    case TokenKind::Close: return Mark::Kind::Close;
  }
  return Mark::Kind::Punct;
}

}  // namespace

Template::~Template() = default;

Template::Template(StrView text, Pos pos) : source_(text), pos_(pos) {
  LexResult lexed = lex(text, nullptr, kCallSite);
  if (!lexed.ok) internal_stop("quote: template does not lex: " + lexed.error.message);
  const TokenView t = lexed.tokens.view();
  const Vec<HoleRange> holds = groups_with_placeholders(t);
  // One spacer across the whole template, so that `<` before a placeholder and
  // `>` after it pair up; what a placeholder holds is taken to be balanced.
  Spacer spacer;
  Piece piece;
  TokenClass prev;
  std::size_t in_piece = 0;
  int depth = 0;  // groups open since the template's start
  int piece_depth = 0;
  int angle_at_piece = 0;
  auto finish_piece = [&] {
    piece.end = static_cast<std::uint32_t>(text_.size());
    piece.tokens_end = static_cast<std::uint32_t>(tokens_.size());
    piece.around_end = static_cast<std::uint32_t>(around_.size());
    piece.ends_end = static_cast<std::uint32_t>(item_ends_.size());
    piece.baked.last = prev;
    piece.baked.end = spacer;
    piece.baked.group_depth = depth - piece_depth;
    piece.baked.angle_delta = spacer.angle_depth() - angle_at_piece;
    pieces_.push_back(piece);
    piece = Piece();
    piece.begin = static_cast<std::uint32_t>(text_.size());
    piece.tokens_begin = static_cast<std::uint32_t>(tokens_.size());
    piece.around_begin = static_cast<std::uint32_t>(around_.size());
    piece.ends_begin = static_cast<std::uint32_t>(item_ends_.size());
    piece_depth = depth;
    angle_at_piece = spacer.angle_depth();
    in_piece = 0;
  };
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (is_placeholder(t, i)) {
      finish_piece();
      holes_.emplace_back(t[i + 1].text);
      ++i;
      continue;
    }
    const TokenClass c = TokenClass::of(t[i]);
    // The first token is spaced against whatever precedes the piece when it is written.
    if (in_piece > 0 && spacer.space_between(prev, c)) text_ += ' ';
    TokenInfo info;
    info.offset = static_cast<std::uint32_t>(text_.size() - piece.begin);
    append_token_text(text_, t[i]);
    info.len = static_cast<std::uint32_t>(text_.size() - piece.begin) - info.offset;
    info.kind = t[i].kind;
    info.delim = t[i].delim;
    info.joint = t[i].joint;
    info.raw = t[i].raw;
    info.holds_placeholder = holds[i].any;
    info.first_hole = holds[i].first;
    info.last_hole = holds[i].last;
    if (holds[i].any) around_.push_back(static_cast<std::uint32_t>(tokens_.size()));
    tokens_.push_back(info);
    if (t[i].kind == TokenKind::Open) ++depth;
    if (t[i].kind == TokenKind::Close) --depth;
    const bool ends_item = t[i].is_punct(';') || (t[i].kind == TokenKind::Close && t[i].delim == Delim::Brace);
    if (depth == 0 && ends_item) item_ends_.push_back(info.offset + info.len);
    if (in_piece == 0) {
      piece.baked.first = c;
      piece.baked.first_len = info.len;
    } else if (in_piece == 1) {
      const TokenClass& first = piece.baked.first;
      piece.baked.second_depends_on_prev = first.is_punct(':') || first.is_punct('!') || first.is_punct('<') ||
                                           first.is_punct('>') || first.is_punct('*') || first.is_punct('-');
      piece.baked.has_second = true;
      piece.baked.second = c;
      piece.baked.second_begin = info.offset;
    }
    spacer.note(c, in_piece > 0 ? &prev : &kFragmentStart);
    if (in_piece == 0) piece.baked.first_angle = spacer.angle_depth() - angle_at_piece;
    prev = c;
    ++in_piece;
  }
  finish_piece();
  last_use_.assign(holes_.size(), true);
  for (std::size_t h = 0; h < holes_.size(); ++h)
    for (std::size_t later = h + 1; later < holes_.size(); ++later)
      if (holes_[later] == holes_[h]) last_use_[h] = false;
  std::uint32_t names = 0;
  for (std::size_t h = 0; h < holes_.size(); ++h) {
    std::size_t first = 0;
    while (holes_[first] != holes_[h]) ++first;
    arg_hint_.push_back(first == h ? names++ : arg_hint_[first]);
  }
}

void Template::write_piece(CodeWriter& w, const Piece& piece, int group_base, Pos pos,
                           const Array<std::uint32_t, kMaxPlaceholders + 1>& marked_before) const {
  if (piece.tokens_begin == piece.tokens_end) return;
  const StrView text(text_.data() + piece.begin, piece.end - piece.begin);
  const BakedPlacement at = w.baked(piece.baked, text);
  // Item ends count where the template's text starts at top level.
  if (group_base == 0 && piece.ends_begin != piece.ends_end)
    w.items_end(at, {item_ends_.data() + piece.ends_begin, piece.ends_end - piece.ends_begin});
  // Call-site tokens need no mark, except the delimiters around placeholders that turned out
  // to hold tokens with marks of their own (marked_before[h]: how many placeholders before h do).
  if (pos == kCallSite) {
    for (std::uint32_t k = piece.around_begin; k < piece.around_end; ++k) {
      const TokenInfo& info = tokens_[around_[k]];
      if (marked_before[info.last_hole + 1] != marked_before[info.first_hole]) mark_token(w, at, info, pos);
    }
    return;
  }
  for (std::uint32_t k = piece.tokens_begin; k < piece.tokens_end; ++k) mark_token(w, at, tokens_[k], pos);
}

void Template::mark_token(CodeWriter& w, const BakedPlacement& at, const TokenInfo& info, Pos pos) {
  Mark m;
  m.offset = at.at(info.offset);
  m.len = info.len;
  m.pos = pos;
  m.kind = mark_kind(info.kind);
  m.delim = info.delim;
  m.joint = info.joint;
  m.raw = info.raw;
  w.mark(m);
}

const Arg& Template::find_arg(std::initializer_list<Arg> args, StrView name) const {
  for (const Arg& a : args) {
    if (same_text(a.name, name)) return a;
  }
  internal_stop("quote: no value for `$" + Str(name) + "` in template `" + source_ + "`");
}

void Template::expand_at(TokenStream& out, std::initializer_list<Arg> args, Pos pos) const {
  CodeWriter w(out);
  // Room for all of it at once: a large output is not copied as it grows.
  std::size_t bytes = text_.size() + 2 * holes_.size();
  for (const Arg& a : args) {
    if (a.movable != nullptr) continue;  // may bring its own room, and a large one would
    const Code* code = a.stream != nullptr ? a.stream->as_code() : nullptr;
    bytes += code != nullptr ? code->text.size() : 8 * (a.stream != nullptr ? a.stream->size() : a.tokens.size());
  }
  w.reserve(bytes);
  if (holes_.size() > kMaxPlaceholders) internal_stop("quote: a template has more than 32 placeholders");
  // Both filled only as far as they are read: clearing them costs more than the rest of a small expansion.
  Array<const Arg*, kMaxPlaceholders> arg_of;  // NOLINT: filled for each placeholder
  for (std::size_t h = 0; h < holes_.size(); ++h) {
    const Arg* hinted = arg_hint_[h] < args.size() ? args.begin() + arg_hint_[h] : nullptr;
    arg_of[h] = hinted != nullptr && same_text(hinted->name, holes_[h]) ? hinted : &find_arg(args, holes_[h]);
  }
  // Only needed when a group around placeholders is to be marked, and then only per placeholder.
  Array<std::uint32_t, kMaxPlaceholders + 1> marked_before;  // NOLINT: filled where read
  if (!around_.empty()) {
    marked_before[0] = 0;
    for (std::size_t h = 0; h < holes_.size(); ++h)
      marked_before[h + 1] = marked_before[h] + (has_marked_tokens(*arg_of[h]) ? 1 : 0);
  }
  const int group_base = w.group_depth();
  for (std::size_t p = 0; p < pieces_.size(); ++p) {
    write_piece(w, pieces_[p], group_base, pos, marked_before);
    if (p == holes_.size()) break;
    const Arg& arg = *arg_of[p];
    // Neither side of a placeholder fuses with the other into one operator.
    w.unjoin_last();
    if (arg.stream == nullptr) {
      w.tokens(arg.tokens);
    } else if (arg.movable != nullptr && last_use_[p] && arg.stream->is_code()) {
      w.take(*arg.movable);
    } else if (arg.stream->is_code()) {
      w.code(*arg.stream);
    } else {
      w.tokens(arg.stream->view());
    }
    w.unjoin_last();
  }
}

TokenStream Template::expanded(std::initializer_list<Arg> args) const {
  TokenStream out = TokenStream::for_code();
  expand(out, args);
  return out;
}

void quote(TokenStream& out, const Template& tmpl, std::initializer_list<Arg> args, Pos pos) {
  tmpl.expand_at(out, args, pos != kCallSite ? pos : tmpl.pos());
}

TokenStream quoted(const Template& tmpl, std::initializer_list<Arg> args, Pos pos) {
  TokenStream out = TokenStream::for_code();
  quote(out, tmpl, args, pos);
  return out;
}

void quote(TokenStream& out, StrView tmpl, std::initializer_list<Arg> args, Pos pos) {
  Template(tmpl, pos).expand(out, args);
}

TokenStream quoted(StrView tmpl, std::initializer_list<Arg> args, Pos pos) {
  TokenStream out;
  quote(out, tmpl, args, pos);
  return out;
}

TokenStream join(std::initializer_list<TokenView> parts, StrView sep) { return join_all(parts, sep); }

TokenStream ident_tokens(StrView name, Pos pos) {
  TokenStream out = TokenStream::for_code();  // a token buffer for one token would cost more
  out.ident(name, pos);
  return out;
}

TokenStream usize_literal(std::uint64_t value) {
  TokenStream out = TokenStream::for_code();
  out.suffixed_int(value, "usize");
  return out;
}

}  // namespace qv
