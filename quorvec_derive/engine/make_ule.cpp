// #[make_ule(Name)]: not generated yet; answers with a compile error.
#include "make_ule.h"

#include "lib.h"
#include "syntax/result.h"

namespace qv {

TokenStream make_ule_impl(const Token&, Item&) {
  return compile_error(Error::at("#[make_ule] is not available yet", kCallSite));
}

}  // namespace qv
