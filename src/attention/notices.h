// `notify`: turns a dashboard notice into a desktop notification while the user is not looking
// at the main window, and asks for the user's attention.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/notice.h"
#include "ports/notifier.h"
#include "ports/window_shell.h"

namespace orvanta {

// Limits in Unicode code points, not bytes.
inline constexpr std::size_t notice_title_limit = 120;
inline constexpr std::size_t notice_body_limit = 300;

class Notices {
 public:
  Notices(WindowShell& window_shell, Notifier& notifier)
      : window_shell_(window_shell), notifier_(notifier) {}

  void notify(const Notice& notice);

 private:
  WindowShell& window_shell_;
  Notifier& notifier_;
};

}  // namespace orvanta
