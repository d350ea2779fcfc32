// Seed corpus maker: turns the macro uses of the golden expansion cases into starting inputs.
//
// Usage: seed_corpus SOURCE_DIR OUT_DIR. Each macro use seeds the entry target (macro byte,
// attribute text, NUL, item text) and the wire target (the same call as the bridge encodes it).
// The lexer and expand targets read the golden files themselves.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "expand.h"
#include "items.h"
#include "syntax/lexer.h"
#include "syntax/printer.h"
#include "wire_input.h"

namespace {

namespace fs = std::filesystem;

/// One macro call found in a source file: which macro, its argument tokens and the item without it.
struct Call {
  std::uint8_t macro = 0;
  qv::TokenStream attr;
  qv::TokenStream item;
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// The macro an outer attribute at `hash` invokes (0 to 3), or -1; sets args to its argument group.
int macro_of(qv::TokenView item, std::size_t hash, std::size_t& args) {
  qv::TokenView in = item.inner(hash + 1);
  std::size_t k = 0;
  while (k + 2 < in.size() && in[k + 1].is_punct(':') && in[k + 2].is_punct(':')) k += 3;
  if (k >= in.size() || in[k].kind != qv::TokenKind::Ident) return -1;
  const qv::Token& name = in[k];
  const bool group = k + 1 < in.size() && in[k + 1].is_open(qv::Delim::Paren);
  args = group ? hash + 2 + k + 1 : 0;
  if (name.is_ident("make_ule")) return 2;
  if (name.is_ident("make_varule")) return 3;
  if (!name.is_ident("derive") || !group) return -1;
  for (const qv::Token& t : item.inner(args)) {
    if (t.is_ident("ULE")) return 0;
    if (t.is_ident("VarULE")) return 1;
  }
  return -1;
}

/// Every macro use on a struct, enum or union of the body, modules included.
void find_calls(qv::TokenView body, std::vector<Call>& calls) {
  for (std::size_t at = 0; at < body.size();) {
    qv::expand::ItemSpan span = qv::expand::next_item(body, at);
    at = span.end;
    qv::TokenView item = body.sub(span.begin, span.end);
    if (span.shape == qv::expand::ItemShape::Module) find_calls(body.inner(span.body), calls);
    if (span.shape != qv::expand::ItemShape::Adt) continue;
    for (std::size_t hash : span.attrs) {
      std::size_t args = 0;
      const int macro = macro_of(item, hash - span.begin, args);
      if (macro < 0) continue;
      Call call;
      call.macro = static_cast<std::uint8_t>(macro);
      if (macro >= 2 && args != 0) call.attr = qv::TokenStream(item.inner(args));
      const std::size_t h = hash - span.begin;
      call.item = qv::copy_without(item, {{h, item.next(h + 1)}});
      calls.push_back(std::move(call));
      break;
    }
  }
}

std::string entry_input(const Call& c) {
  return std::string(1, static_cast<char>(c.macro)) + qv::print(c.attr) + '\0' + qv::print(c.item);
}

std::string wire_input(const Call& c) {
  std::uint32_t next = 1;  // handle 0 is the call site
  const std::vector<std::uint8_t> attr = qv::test::wire_input(c.attr, &next);
  const std::vector<std::uint8_t> item = qv::test::wire_input(c.item, &next);
  std::string out(1, static_cast<char>(c.macro));
  out += static_cast<char>(attr.size() & 0xFF);
  out += static_cast<char>(attr.size() >> 8);
  out.append(attr.begin(), attr.end());
  return out.append(item.begin(), item.end());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: seed_corpus SOURCE_DIR OUT_DIR\n");
    return 2;
  }
  const fs::path source = argv[1];
  const fs::path out = argv[2];
  std::vector<fs::path> files{source / "examples" / "expand.rs"};
  for (const auto& e : fs::directory_iterator(source / "tests" / "expand"))
    if (e.path().extension() == ".rs") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::size_t calls_written = 0;
  for (const fs::path& file : files) {
    const std::string text = read_file(file);
    qv::SourceMap map;
    qv::LexResult lexed = qv::lex(text, &map);
    if (!lexed.ok) continue;
    std::vector<Call> calls;
    find_calls(lexed.tokens, calls);
    for (std::size_t n = 0; n < calls.size(); ++n) {
      const std::string seed = file.stem().string() + "-" + std::to_string(n + 1);
      write_file(out / "entry" / seed, entry_input(calls[n]));
      write_file(out / "wire" / seed, wire_input(calls[n]));
    }
    calls_written += calls.size();
  }
  std::printf("%zu files, %zu macro calls\n", files.size(), calls_written);
  return 0;
}
