// Wire format between the proc-macro bridge and the engine.
//
// Input, one record per token in tree order:
//   0 Ident   u8 raw, u32 pos, u32 len, bytes
//   1 Punct   u8 char, u8 joint, u32 pos
//   2 Literal u32 pos, u32 len, bytes
//   3 Open    u8 delim, u32 pos
//   4 Close
// Output, a tree of segments; runs of call-site tokens travel as source text:
//   0 Text    u32 len, bytes        (lexed by the host, call-site spans)
//   1 Input   u32 pos               (the input ident or literal at pos, as it was)
//   2 Ident   u8 raw, u32 pos, u32 len, bytes
//   3 Punct   u8 char, u8 joint, u32 pos
//   4 Literal u32 pos, u32 len, bytes
//   5 Open    u8 delim, u32 pos
//   6 Close
// Integers are little-endian; pos is an index into the host's span table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "syntax/token.h"

namespace qv::wire {

/// Decodes an input buffer; nullopt when it is malformed (unbalanced, truncated, bad kind,
/// or a token whose text is not one identifier, punctuation character or literal).
std::optional<TokenStream> decode_input(const std::uint8_t* data, std::size_t len);

/// Encodes output tokens; pure call-site runs become Text segments.
std::vector<std::uint8_t> encode_output(TokenView tokens);

}  // namespace qv::wire
