// Fuzz target: quorvec-expand on file text; the output lexes and expanding it again changes no token.
//
// With QV_FUZZ_SAME_TEXT=1 the second expansion must also print the very same text, which
// catches spacing flags that outlive their neighbours (a reprint would join or split lines).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "expand.h"
#include "fuzz_checks.h"
#include "syntax/lexer.h"

namespace {

constexpr std::string_view kStopPrefix = ": error: internal stop: ";
constexpr std::string_view kRecursionLimit = "recursion limit reached while expanding macro output";

bool same_text_wanted() {
  static const bool wanted = [] {
    const char* v = std::getenv("QV_FUZZ_SAME_TEXT");
    return v != nullptr && std::string_view(v) == "1";
  }();
  return wanted;
}

/// Fails on an internal stop other than the fixed ones; true when the recursion limit cut expansion short.
bool check_errors(const qv::expand::ExpandOutcome& outcome) {
  bool limited = false;
  for (const std::string& line : outcome.diagnostics) {
    if (std::size_t at = line.find(kStopPrefix); at != std::string::npos) {
      std::string_view message = std::string_view(line).substr(at + kStopPrefix.size());
      if (!qv::fuzz::is_fixed_stop(message)) qv::fuzz::fail("unexpected internal stop", line);
    }
    if (line.find(kRecursionLimit) != std::string::npos) limited = true;
  }
  return limited;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!qv::lex(text, nullptr).ok) return 0;
  qv::expand::ExpandOutcome first = qv::expand::expand_source(text, "fuzz.rs");
  const bool limited = check_errors(first);
  qv::LexResult first_tokens = qv::lex(first.text, nullptr);
  if (!first_tokens.ok) qv::fuzz::fail("expanded text does not lex", first_tokens.error.message + "\n" + first.text);
  // Past the recursion limit the output still holds macro uses, which a second run expands.
  if (limited) return 0;
  qv::expand::ExpandOutcome second = qv::expand::expand_source(first.text, "fuzz.rs");
  check_errors(second);
  qv::LexResult second_tokens = qv::lex(second.text, nullptr);
  if (!second_tokens.ok) qv::fuzz::fail("second expansion does not lex", second.text);
  if (!qv::same_tokens(first_tokens.tokens, second_tokens.tokens))
    qv::fuzz::fail("expanding the output again changed it",
                   qv::fuzz::first_difference(first_tokens.tokens, second_tokens.tokens) + "\nfirst:\n" +
                       first.text + "\nsecond:\n" + second.text);
  if (same_text_wanted() && first.text != second.text)
    qv::fuzz::fail("expanding the output again reprinted it", "first:\n" + first.text + "\nsecond:\n" + second.text);
  return 0;
}
