// Wire format between the proc-macro bridge and the engine.
//
// Input, one record per token in tree order:
//   0 Ident   u8 raw, u32 pos, u32 len, bytes
//   1 Punct   u8 char, u8 joint, u32 pos
//   2 Literal u32 pos, u32 len, bytes
//   3 Open    u8 delim, u32 pos
//   4 Close
// Output, for a reader that runs unoptimised: native-endian u32 words (engine
// and bridge share the process), then one UTF-8 text that the words point
// into. Word 0 is the number of instruction words that follow; runs of
// call-site tokens travel as source text (a run of one to three words and puncts
// as Ident and Punct records at the call site instead), groups around tokens that
// carry a position are rebuilt:
//   0 Text    offset, len           (lexed by the host, call-site spans; bits 8-31 of the
//                                    kind word, when set: slot + 1, for Again records)
//   1 Input   pos, count            (the input trees at handles pos .. pos + count - 1, as they came;
//                                    a group's end takes a handle too, so a group's trees are consecutive)
//   2 Ident   pos, offset, len      (bit 8 of the kind word: raw)
//   3 Punct   pos                   (bits 8-15 of the kind word: the char; bit 16: joint)
//   4 Literal pos, offset, len
//   5 Open    pos                   (bits 8-15: the delimiter)
//   6 Close
//   7 Again   slot                  (the stream of the Text record tagged with this slot, once more)
// Input integers are little-endian; pos is an index into the host's span table.
#pragma once

#include <cstdint>
#include <optional>

#include "syntax/token.h"
#include "syntax/str.h"
#include "syntax/vec.h"

namespace qv::wire {

/// Decodes an input buffer; nullopt when it is malformed (unbalanced, truncated, bad kind,
/// or a token whose text is not one identifier, punctuation character or literal).
std::optional<TokenStream> decode_input(const std::uint8_t* data, std::size_t len);

/// Encodes generated code: text between marks becomes Text segments, groups that hold
/// marked tokens travel as Open/Close, unmodified input trees as Input.
Vec<std::uint8_t> encode_output(const Code& code);
/// Encodes tokens, written as code first.
Vec<std::uint8_t> encode_output(TokenView tokens);

}  // namespace qv::wire
