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

constexpr std::string_view kErrorTag = ": error: ";
constexpr std::string_view kStopPrefix = "internal stop: ";
constexpr std::string_view kRecursionLimit = "recursion limit reached while expanding macro output";

bool same_text_wanted() {
  static const bool wanted = [] {
    const char* v = std::getenv("QV_FUZZ_SAME_TEXT");
    return v != nullptr && std::string_view(v) == "1";
  }();
  return wanted;
}

/// The message of a `FILE:LINE:COL: error: MESSAGE` line, or nothing for a note. Only the first
/// tag counts: a message may quote the input, and the input may spell anything.
std::string_view error_message(std::string_view line) {
  const std::size_t at = line.find(kErrorTag);
  if (at == std::string_view::npos || line.find(": note: ") < at) return {};
  return line.substr(at + kErrorTag.size());
}

/// Fails on an internal stop other than the fixed ones; true when the recursion limit cut expansion short.
bool check_errors(const qv::expand::ExpandOutcome& outcome) {
  bool limited = false;
  for (const std::string& line : outcome.diagnostics) {
    const std::string_view message = error_message(line);
    if (message.starts_with(kStopPrefix) && !qv::fuzz::is_fixed_stop(message.substr(kStopPrefix.size())))
      qv::fuzz::fail("unexpected internal stop", line);
    if (message == kRecursionLimit) limited = true;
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
