// C ABI of the engine: decode, dispatch, encode; nothing escapes but a status.
#include "ffi.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>

#include "lib.h"
#include "syntax/str.h"
#include "wire.h"

namespace {

// Copies into malloc memory because qv_free releases with free. Zero bytes still allocate one, so
// a null data pointer means that the allocation failed, and the length is then 0.
QvBuffer copy_out(const void* data, std::size_t len) {
  QvBuffer b{static_cast<std::uint8_t*>(std::malloc(len == 0 ? 1 : len)), len};
  if (b.data == nullptr) return {nullptr, 0};
  if (len != 0) std::memcpy(b.data, data, len);
  return b;
}

std::int32_t fail(QvBuffer* out, std::int32_t status, qv::StrView message) {
  *out = copy_out(message.data(), message.size());
  return status;
}

qv::MacroKind kind_of(std::uint32_t macro) {
  switch (macro) {
    case QV_ULE_DERIVE: return qv::MacroKind::UleDerive;
    case QV_VARULE_DERIVE: return qv::MacroKind::VarUleDerive;
    case QV_MAKE_ULE: return qv::MacroKind::MakeUle;
    default: return qv::MacroKind::MakeVarUle;
  }
}

}  // namespace

extern "C" std::int32_t qv_expand(std::uint32_t macro, const std::uint8_t* attr, std::size_t attr_len,
                                  const std::uint8_t* item, std::size_t item_len, QvBuffer* out) {
  try {
    // Must come before kind_of, whose default case would take a number such as 4 for make_varule.
    if (macro > QV_MAKE_VARULE) return fail(out, QV_BAD_INPUT, "unknown macro");
    std::optional<qv::TokenStream> attr_tokens = qv::wire::decode_input(attr, attr_len);
    std::optional<qv::TokenStream> item_tokens = qv::wire::decode_input(item, item_len);
    if (!attr_tokens || !item_tokens) return fail(out, QV_BAD_INPUT, "malformed token stream");
    // An error in the user's input does not fail the call: it comes back as compile_error! tokens
    // under QV_TOKENS. Only an internal stop sets e.stop.
    qv::Expansion e = qv::expand_call(kind_of(macro), *attr_tokens, std::move(*item_tokens));
    if (e.stop) return fail(out, QV_STOP, *e.stop);
    qv::Vec<std::uint8_t> bytes = qv::wire::encode_output(e.tokens.code());
    *out = copy_out(bytes.data(), bytes.size());
    return QV_TOKENS;
  } catch (const std::exception& e) {
    // The message is copied while the exception that owns it is still alive.
    return fail(out, QV_STOP, e.what());
  } catch (...) {
    return fail(out, QV_STOP, "internal error");
  }
}

// Since free ignores null, the buffer of a failed allocation may be passed as well.
extern "C" void qv_free(QvBuffer buffer) { std::free(buffer.data); }
