#include "app/web_process_recovery.h"

namespace orvanta {

bool WebProcessRecovery::may_reload() {
  const auto now = now_();
  while (!recent_.empty() && now - recent_.front() >= window) recent_.pop_front();
  recent_.push_back(now);
  if (static_cast<int>(recent_.size()) < crashes_in_a_row) return true;
  recent_.clear();
  return false;
}

}  // namespace orvanta
