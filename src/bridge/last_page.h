// The remembered page: kept here and in last-page.txt, answered by `start_url`.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/background_writer.h"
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
  // `remembered` is the page as read at start (`load_last_page`).
  LastPageStore(url::Url dashboard_origin, std::optional<std::string> remembered, Folders& folders)
      : dashboard_origin_(std::move(dashboard_origin)),
        page_(std::move(remembered)),
        folders_(folders) {}
  // Keeps `url` here at once; the file follows off the loop thread, latest value first.
  void remember_page(const std::string& url);
  std::string start_url() const;
  // Waits until the file holds what was remembered so far.
  void flush();

 private:
  const url::Url dashboard_origin_;
  // Page commands and the start address are both the loop thread's; the writer's thread is
  // handed copies.
  std::optional<std::string> page_;
  Folders& folders_;
  std::unique_ptr<BackgroundWriter> writer_;  // made at the first write
};

}  // namespace orvanta
