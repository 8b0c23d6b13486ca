/*
 * A token bucket without a timer: each take() works out from the clock what has been earned since
 * the last refill.
 */
#include "links/open_limiter.h"

#include <algorithm>

namespace orvanta {

bool OpenLimiter::take() {
  const auto now = now_();
  if (!started_) {
    started_ = true;
    last_refill_ = now;
  }
  const auto earned = (now - last_refill_) / refill;
  if (earned > 0) {
    tokens_ = static_cast<int>(std::min<long long>(burst, tokens_ + earned));
    // The mark moves by whole tokens only, so part of an interval is not lost: after 600 ms two
    // tokens are added, the mark moves 500 ms and 100 ms count towards the next. A full bucket
    // saves up nothing, hence the reset to now.
    last_refill_ += earned * refill;
    if (tokens_ == burst) last_refill_ = now;
  }
  if (tokens_ == 0) return false;
  --tokens_;
  return true;
}

}  // namespace orvanta
