// Uses of the four macros: attribute paths, derive lists and cfg_attr lists read for our macros.
#include "uses.h"

#include <algorithm>
#include <utility>

namespace qv::expand {
namespace {

constexpr std::string_view kDeriveUle = "derive(ULE)";
constexpr std::string_view kDeriveVarule = "derive(VarULE)";
constexpr std::string_view kMakeUle = "#[make_ule]";
constexpr std::string_view kMakeVarule = "#[make_varule]";

bool any_ident_at(TokenView v, std::size_t i) { return i < v.size() && v[i].kind == TokenKind::Ident; }

/// A path segment: a name, or `$crate` in a macro body.
std::optional<std::size_t> segment_at(TokenView in, std::size_t k) {
  if (k < in.size() && in[k].is_punct('$') && any_ident_at(in, k + 1)) return k + 1;
  if (any_ident_at(in, k)) return k;
  return std::nullopt;
}

/// The index of the last segment of a plain path at the start of `in` (or nullopt), and the index past the path.
std::pair<std::optional<std::size_t>, std::size_t> path_at_start(TokenView in) {
  std::size_t k = 0;
  if (path_sep_at(in, k)) k += 2;
  std::optional<std::size_t> last = segment_at(in, k);
  if (!last) return {std::nullopt, k};
  k = *last + 1;
  while (path_sep_at(in, k)) {
    std::optional<std::size_t> seg = segment_at(in, k + 2);
    if (!seg) break;
    last = seg;
    k = *seg + 1;
  }
  return {last, k};
}

/// Index of `sub`'s first token in `v`; `sub` must lie inside `v`.
std::size_t offset_in(TokenView v, TokenView sub) { return static_cast<std::size_t>(sub.first - v.first); }

/// The comma-separated parts of a group's contents (empty parts left out).
std::vector<TokenView> comma_parts(TokenView in) {
  std::vector<TokenView> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= in.size();) {
    if (i == in.size() || in[i].is_punct(',')) {
      if (i > start) parts.push_back(in.sub(start, i));
      start = ++i;
    } else {
      i = in.next(i);
    }
  }
  return parts;
}

/// Our macros named by one attribute's contents (`derive(..)`, `make_ule(..)`, `cfg_attr(..)`),
/// appended with indices in `v`.
void mentions_in_meta(TokenView v, TokenView meta, bool behind_cfg_attr, std::vector<Mention>& out) {
  std::vector<std::pair<TokenView, bool>> work{{meta, behind_cfg_attr}};
  while (!work.empty()) {
    auto [in, cfg] = work.back();
    work.pop_back();
    auto [last, k] = path_at_start(in);
    if (!last) continue;
    const Token& name = in[*last];
    bool group = k < in.size() && in[k].kind == TokenKind::Open;
    if (name.is_ident("make_ule") || name.is_ident("make_varule")) {
      out.push_back({name.is_ident("make_ule") ? kMakeUle : kMakeVarule, offset_in(v, in) + *last, cfg});
    } else if (name.is_ident("derive") && group) {
      std::size_t base = offset_in(v, in);
      for (const DeriveEntry& e : derive_entries(in, k))
        if (e.ours) out.push_back({e.varule ? kDeriveVarule : kDeriveUle, base + e.name, cfg});
    } else if (name.is_ident("cfg_attr") && group) {
      std::vector<TokenView> parts = comma_parts(in.inner(k));
      // The first part is the predicate; push the rest last to first so they come out in order.
      for (std::size_t p = parts.size(); p > 1; --p) work.emplace_back(parts[p - 1], true);
    }
  }
}

}  // namespace

AttrUse read_attribute(TokenView item, std::size_t hash) {
  AttrUse use;
  use.hash = hash;
  use.end = item.next(hash + 1);
  TokenView in = item.inner(hash + 1);
  auto [last, k] = path_at_start(in);
  if (!last) return use;
  use.name = hash + 2 + *last;
  const Token& name = in[*last];
  bool sole_group = k < in.size() && in[k].kind == TokenKind::Open && in.next(k) == in.size();
  // `#[make_ule = ...]` gets no arguments: the macro itself reports what it misses.
  if (sole_group) use.args = hash + 2 + k;
  if (name.is_ident("make_ule")) {
    use.kind = MacroKind::MakeUle;
  } else if (name.is_ident("make_varule")) {
    use.kind = MacroKind::MakeVarule;
  } else if (name.is_ident("derive") && sole_group && in[k].delim == Delim::Paren) {
    use.kind = MacroKind::Derive;
  }
  return use;
}

std::vector<DeriveEntry> derive_entries(TokenView item, std::size_t group) {
  std::vector<DeriveEntry> entries;
  std::size_t end = item.next(group) - 1;
  std::size_t i = group + 1;
  while (i < end) {
    DeriveEntry e;
    e.begin = i;
    while (i < end && !item[i].is_punct(',')) i = item.next(i);
    e.end = i;
    if (i < end) e.comma = i++;
    auto [last, k] = path_at_start(item.sub(e.begin, e.end));
    if (last && e.begin + k == e.end) {
      e.name = e.begin + *last;
      const Token& name = item[e.name];
      e.ours = name.is_ident("ULE") || name.is_ident("VarULE");
      e.varule = name.is_ident("VarULE");
    }
    if (e.end > e.begin) entries.push_back(e);
  }
  return entries;
}

bool has_ours(const std::vector<DeriveEntry>& entries) {
  return std::any_of(entries.begin(), entries.end(), [](const DeriveEntry& e) { return e.ours; });
}

std::optional<FirstUse> first_use(TokenView body, const ItemSpan& span) {
  TokenView item = body.sub(span.begin, span.end);
  for (std::size_t n = 0; n < span.attrs.size(); ++n) {
    AttrUse a = read_attribute(item, span.attrs[n] - span.begin);
    bool attribute_macro = a.kind == MacroKind::MakeUle || a.kind == MacroKind::MakeVarule;
    // rustc runs derives on structs, enums and unions only; on other items it reports them itself.
    const bool derive = a.kind == MacroKind::Derive && span.shape == ItemShape::Adt;
    if (attribute_macro || (derive && has_ours(derive_entries(item, a.args))))
      return FirstUse{n, a};
  }
  return std::nullopt;
}

void mentions_in_attribute(TokenView v, std::size_t hash, std::vector<Mention>& out) {
  std::size_t group = v[hash + 1].is_punct('!') ? hash + 2 : hash + 1;
  mentions_in_meta(v, v.inner(group), false, out);
}

}  // namespace qv::expand
