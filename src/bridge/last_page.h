// The remembered page: kept in `Shell` and in last-page.txt, answered by `start_url`.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/background_writer.h"
#include "base/shell.h"
#include "ports/folders.h"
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
  // Keeps `url` in `Shell` at once; the file follows off the loop thread, latest value first.
  void remember_page(const std::string& url);
  std::string start_url() const;
  // Waits until the file holds what was remembered so far.
  void flush();

 private:
  Shell& shell_;
  Folders& folders_;
  std::unique_ptr<BackgroundWriter> writer_;  // made at the first write
};

}  // namespace orvanta
