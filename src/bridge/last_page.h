// The remembered page: kept in `Shell` and in last-page.txt, answered by `start_url`.
#pragma once

#include <optional>
#include <string>

#include "base/shell.h"
#include "platform/folders.h"
#include "url/url.h"

namespace orvanta {

inline constexpr std::string_view last_page_file = "last-page.txt";

// True for addresses on the dashboard origin whose path holds none of the excluded fragments.
bool is_rememberable_page(const url::Url& address, const url::Url& dashboard_origin);

// The remembered page as read at start: trimmed, or nothing when missing, unreadable or not UTF-8.
std::optional<std::string> load_last_page(Folders& folders);

class LastPageStore {
 public:
  LastPageStore(Shell& shell, Folders& folders) : shell_(shell), folders_(folders) {}
  void remember_page(const std::string& url);
  std::string start_url() const;

 private:
  Shell& shell_;
  Folders& folders_;
};

}  // namespace orvanta
