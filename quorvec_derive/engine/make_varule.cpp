// #[make_varule(Name)]: not generated yet; answers with a compile error.
#include "make_varule.h"

#include "lib.h"
#include "syntax/result.h"

namespace qv {

TokenStream make_varule_impl(const Token&, Item&) {
  return compile_error(Error::at("#[make_varule] is not available yet", kCallSite));
}

}  // namespace qv
