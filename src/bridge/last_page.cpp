#include "bridge/last_page.h"

#include <array>

#include "base/small_file.h"
#include "base/text.h"

namespace orvanta {
namespace {

// Sign-in, invitation, application and API paths: reopening them at start makes no sense.
constexpr std::array<std::string_view, 8> excluded_fragments{"/login", "/sign",  "/auth", "/invite",
                                                             "/join",  "/apply", "/v1/",  "/api/"};

// A hand-edited or corrupted file must not cost memory at start; no address is this long.
constexpr std::size_t max_file_bytes = 64 * 1024;

}  // namespace

bool is_rememberable_page(const url::Url& address, const url::Url& dashboard_origin) {
  if (!address.same_origin(dashboard_origin)) return false;
  const std::string path = address.pathname();
  for (auto fragment : excluded_fragments) {
    if (path.find(fragment) != std::string::npos) return false;
  }
  return true;
}

std::optional<std::string> load_last_page(Folders& folders) {
  auto dir = folders.data_dir();
  if (!dir) return std::nullopt;
  auto text = read_small_file(*dir / last_page_file, max_file_bytes);
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  return std::string(trim_unicode_whitespace(*text));
}

void LastPageStore::remember_page(const std::string& url) {
  auto parsed = url::Url::parse(url);
  if (!parsed || !is_rememberable_page(*parsed, dashboard_origin_)) return;
  if (page_ == url) return;
  page_ = url;
  if (!writer_) {
    auto dir = folders_.data_dir();
    if (!dir) return;
    // Written through a temporary file and a rename, so a crash never leaves half an address.
    writer_ = std::make_unique<BackgroundWriter>(*dir / last_page_file);
  }
  writer_->write(url);
}

void LastPageStore::flush() {
  if (writer_) writer_->flush();
}

std::string LastPageStore::start_url() const {
  if (page_) {
    auto parsed = url::Url::parse(*page_);
    if (parsed && is_rememberable_page(*parsed, dashboard_origin_)) return parsed->href();
  }
  return dashboard_origin_.href();
}

}  // namespace orvanta
