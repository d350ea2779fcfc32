// Wire format between the proc-macro bridge and the engine.
#include "wire.h"

#include <cstring>
#include <string_view>

#include "syntax/lexer.h"
#include "syntax/printer.h"

namespace qv::wire {
namespace {

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t len) : p_(data), end_(data + len) {}
  bool done() const { return p_ == end_; }
  bool u8(std::uint8_t& v) {
    if (p_ == end_) return false;
    v = *p_++;
    return true;
  }
  bool u32(std::uint32_t& v) {
    if (end_ - p_ < 4) return false;
    v = static_cast<std::uint32_t>(p_[0]) | static_cast<std::uint32_t>(p_[1]) << 8 |
        static_cast<std::uint32_t>(p_[2]) << 16 | static_cast<std::uint32_t>(p_[3]) << 24;
    p_ += 4;
    return true;
  }
  bool bytes(std::string& s) {
    std::uint32_t n = 0;
    if (!u32(n) || static_cast<std::size_t>(end_ - p_) < n) return false;
    s.assign(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return true;
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

/// The characters rustc hands over as one Punct each.
bool is_punct_byte(std::uint8_t c) {
  static constexpr std::string_view kPuncts = "=<>!~+-*/%^&|@.,;:#$?'";
  return kPuncts.find(static_cast<char>(c)) != std::string_view::npos;
}

// Token texts are checked here: the engine prints them into source text for rustc, where
// an identifier `a b` would turn into two tokens.
bool read_token(Reader& r, std::uint8_t kind, Token& t) {
  std::uint8_t b = 0;
  switch (kind) {
    case 0:
      t.kind = TokenKind::Ident;
      if (!r.u8(b) || !r.u32(t.pos) || !r.bytes(t.text)) return false;
      t.raw = b != 0;
      return is_identifier(t.text, t.raw);
    case 1:
      t.kind = TokenKind::Punct;
      if (!r.u8(b) || !is_punct_byte(b)) return false;
      t.punct = static_cast<char>(b);
      if (!r.u8(b) || !r.u32(t.pos)) return false;
      t.joint = b != 0;
      return true;
    case 2: t.kind = TokenKind::Literal; return r.u32(t.pos) && r.bytes(t.text) && is_literal(t.text);
    case 3:
      t.kind = TokenKind::Open;
      if (!r.u8(b) || b > 3 || !r.u32(t.pos)) return false;
      t.delim = static_cast<Delim>(b);
      return true;
    default: return false;
  }
}

}  // namespace

std::optional<TokenStream> decode_input(const std::uint8_t* data, std::size_t len) {
  Reader r(data, len);
  TokenStream out;
  std::vector<std::size_t> open;
  while (!r.done()) {
    std::uint8_t kind = 0;
    if (!r.u8(kind)) return std::nullopt;
    if (kind == 4) {
      if (open.empty()) return std::nullopt;
      out.close_group(open.back());
      open.pop_back();
      continue;
    }
    Token t;
    if (!read_token(r, kind, t)) return std::nullopt;
    t.from_input = true;
    if (t.kind == TokenKind::Open) {
      open.push_back(out.size());
      out.append(std::move(t));
    } else {
      out.append(std::move(t));
    }
  }
  if (!open.empty()) return std::nullopt;
  return out;
}

namespace {

bool at_call_site(const Token& t) { return t.pos == kCallSite && !t.from_input; }

/// For each Open token, whether its whole subtree can travel as text.
std::vector<bool> pure_groups(TokenView tokens) {
  std::vector<bool> pure(tokens.size(), false);
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind == TokenKind::Open) {
      pure[i] = at_call_site(t) && t.delim != Delim::None;
      open.push_back(i);
    } else if (t.kind == TokenKind::Close) {
      std::size_t o = open.back();
      open.pop_back();
      if (!pure[o] && !open.empty()) pure[open.back()] = false;
    } else if (!at_call_site(t) && !open.empty()) {
      pure[open.back()] = false;
    }
  }
  return pure;
}

class Writer {
 public:
  void u8(std::uint8_t v) { out_.push_back(v); }
  void u32(std::uint32_t v) {
    for (int s = 0; s < 32; s += 8) out_.push_back(static_cast<std::uint8_t>(v >> s));
  }
  void bytes(std::string_view s) {
    u32(static_cast<std::uint32_t>(s.size()));
    out_.insert(out_.end(), s.begin(), s.end());
  }
  std::vector<std::uint8_t> take() { return std::move(out_); }

 private:
  std::vector<std::uint8_t> out_;
};

void write_token(Writer& w, const Token& t) {
  switch (t.kind) {
    case TokenKind::Ident:
      if (t.from_input) {
        w.u8(1);
        w.u32(t.pos);
      } else {
        w.u8(2);
        w.u8(t.raw ? 1 : 0);
        w.u32(t.pos);
        w.bytes(t.text);
      }
      break;
    case TokenKind::Punct:
      w.u8(3);
      w.u8(static_cast<std::uint8_t>(t.punct));
      w.u8(t.joint ? 1 : 0);
      w.u32(t.pos);
      break;
    case TokenKind::Literal:
      if (t.from_input) {
        w.u8(1);
        w.u32(t.pos);
      } else {
        w.u8(4);
        w.u32(t.pos);
        w.bytes(t.text);
      }
      break;
    case TokenKind::Open:
      w.u8(5);
      w.u8(static_cast<std::uint8_t>(t.delim));
      w.u32(t.pos);
      break;
    case TokenKind::Close: w.u8(6); break;
  }
}

}  // namespace

std::vector<std::uint8_t> encode_output(TokenView tokens) {
  std::vector<bool> pure = pure_groups(tokens);
  Writer w;
  std::size_t run_start = 0;
  bool in_run = false;
  auto flush = [&](std::size_t end) {
    if (!in_run) return;
    std::string text = print(tokens.sub(run_start, end));
    w.u8(0);
    w.bytes(text);
    in_run = false;
  };
  for (std::size_t i = 0; i < tokens.size();) {
    const Token& t = tokens[i];
    bool text_ok = t.kind == TokenKind::Open ? pure[i] : t.kind != TokenKind::Close && at_call_site(t);
    if (text_ok) {
      if (!in_run) run_start = i;
      in_run = true;
      i = tokens.next(i);
      continue;
    }
    flush(i);
    write_token(w, t);
    ++i;
  }
  flush(tokens.size());
  return w.take();
}

}  // namespace qv::wire
