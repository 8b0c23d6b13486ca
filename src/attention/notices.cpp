#include "attention/notices.h"

#include "base/log.h"
#include "base/main_window.h"
#include "base/names.h"
#include "base/text.h"

namespace orvanta {

void Notices::notify(const Notice& notice) {
  Window* window = window_shell_.find_window(names::main_window);
  if (!window) return;
  // The dashboard is in view while the window has the focus. When the question fails we would
  // rather show a notice twice than lose it.
  if (auto focused = window->is_focused(); focused && *focused) return;

  Notification notification{.title = utf8_prefix(notice.title, notice_title_limit), .body = {}};
  if (notice.body && !trim_unicode_whitespace(*notice.body).empty()) {
    notification.body = utf8_prefix(*notice.body, notice_body_limit);
  }
  logged("notices", "notification", notifier_.show(notification));
  logged("notices", "asking for attention", window->request_attention());
}

}  // namespace orvanta
