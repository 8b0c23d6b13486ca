#include "downloads/download_router.h"

#include <set>
#include <system_error>

namespace orvanta {
namespace {

// Anything at the path counts, a dangling link included: writing there would follow the link.
// A question that fails counts as free, as the file system is then no help either way.
bool entry_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace

std::optional<std::filesystem::path> DownloadRouter::on_started(
    const std::string& url, const std::filesystem::path& proposed) {
  auto folder = folders_.downloads_dir();
  if (!folder) return std::nullopt;
  // A new account may not have the folder yet; the web view would fail to write into it.
  std::error_code ignored;
  std::filesystem::create_directories(*folder, ignored);

  const std::string name = clean_file_name(candidate_name(proposed, url), rules_);
  // A download still running may not have created its file yet, so its name is taken too: two
  // downloads of one name started together must not write to the same file.
  const auto in_flight = shell_.download_destinations.with([](const auto& map) {
    std::set<std::filesystem::path> paths;
    for (const auto& [address, path] : map) paths.insert(path);
    return paths;
  });
  auto chosen = free_destination(*folder, name, [&](const std::filesystem::path& path) {
    return in_flight.contains(path) || entry_exists(path);
  });
  if (!chosen) return std::nullopt;
  // Handlers run on the loop thread only, so nothing can take the name between the choice and
  // this record.
  shell_.download_destinations.with([&](auto& map) { map.emplace(url, *chosen); });
  return chosen;
}

std::optional<std::filesystem::path> DownloadRouter::on_finished(
    const std::string& url, const std::optional<std::filesystem::path>& final_path,
    bool success) {
  const bool reported = final_path && !final_path->empty();
  const auto recorded = shell_.download_destinations.with(
      [&](auto& map) -> std::optional<std::filesystem::path> {
        auto [first, last] = map.equal_range(url);
        if (first == last) return std::nullopt;
        // The same address may be downloading twice: the web view's path tells which one ended.
        auto entry = first;
        for (auto it = first; reported && it != last; ++it) {
          if (it->second == *final_path) entry = it;
        }
        auto path = entry->second;
        map.erase(entry);
        return path;
      });
  if (!success) return std::nullopt;
  const auto& file = reported ? final_path : recorded;
  if (!file) return std::nullopt;
  std::error_code ec;
  auto absolute = std::filesystem::absolute(*file, ec);
  if (ec) return std::nullopt;
  return absolute;
}

}  // namespace orvanta
