#include "app/web_process_recovery.h"

namespace orvanta {

WebProcessRecovery::Next WebProcessRecovery::on_crash() {
  const auto now = now_();
  while (!recent_.empty() && now - recent_.front() >= window) recent_.pop_front();
  recent_.push_back(now);
  // While it holds, the window shows the loader: a crash there (the loader's own process gone)
  // brings the same state back and counts towards nothing.
  if (holding_ || in_a_row() >= crashes_in_a_row) holding_ = true;
  return holding_ ? Next::hold_offline : Next::reload;
}

void WebProcessRecovery::let_go() {
  if (!holding_) return;
  holding_ = false;
  recent_.clear();
}

}  // namespace orvanta
