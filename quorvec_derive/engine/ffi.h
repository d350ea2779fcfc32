// C ABI of the engine for the proc-macro bridge: one call in, one buffer out.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

/// A buffer the engine allocated; release it with qv_free.
struct QvBuffer {
  std::uint8_t* data;
  std::size_t len;
};

enum QvStatus : std::int32_t {
  QV_TOKENS = 0,    ///< out holds the output tokens
  QV_STOP = 1,      ///< out holds the UTF-8 message of an internal stop
  QV_BAD_INPUT = 2  ///< the wire input was malformed; out holds a message
};

enum QvMacro : std::uint32_t { QV_ULE_DERIVE = 0, QV_VARULE_DERIVE = 1, QV_MAKE_ULE = 2, QV_MAKE_VARULE = 3 };

/// Expands one macro call. Never throws; every outcome is a status and a buffer.
std::int32_t qv_expand(std::uint32_t macro, const std::uint8_t* attr, std::size_t attr_len,
                       const std::uint8_t* item, std::size_t item_len, QvBuffer* out);

void qv_free(QvBuffer buffer);
}
