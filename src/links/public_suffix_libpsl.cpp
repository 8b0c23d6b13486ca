// On Linux the list comes from libpsl, so a system whose publicsuffix package is updated gets
// the new list without a new build of ours.
#include <libpsl.h>

#include <string>

#include "links/public_suffix.h"
#include "links/public_suffix_rules.h"

namespace orvanta {
namespace {

// Loaded once and kept for the life of the process (the web process's too). psl_latest()
// takes the newer of libpsl's built-in list and the system's; the built-in one serves when
// the system's cannot be read.
const psl_ctx_t* suffix_list() {
  static const psl_ctx_t* const list = []() -> const psl_ctx_t* {
    if (const psl_ctx_t* latest = psl_latest(nullptr)) return latest;
    return psl_builtin();
  }();
  return list;
}

}  // namespace

bool is_icann_public_suffix(std::string_view name) {
  // libpsl forgives some forms (a trailing dot after a top-level name, Unicode labels) and not
  // others; only the one form the table holds is asked, so both builds answer alike.
  if (!is_plain_host_name(name)) return false;
  const psl_ctx_t* list = suffix_list();
  if (!list) return false;  // no list at all: nothing counts as public
  return psl_is_public_suffix2(list, std::string(name).c_str(),
                               PSL_TYPE_ICANN | PSL_TYPE_NO_STAR_RULE) == 1;
}

}  // namespace orvanta
