#include "downloads/download_router.h"

#include <cstdio>
#include <string>
#include <system_error>
#include <utility>

#include "downloads/file_move.h"

namespace orvanta {
namespace {

// A new folder only: one that exists already (or a link of that name) is never reused, so
// nothing can be waiting in it. The folders of crashed runs only cost a step each.
constexpr unsigned staging_attempts = 1000;

std::optional<std::filesystem::path> make_staging_folder(const std::filesystem::path& downloads) {
  for (unsigned n = 1; n <= staging_attempts; ++n) {
    auto folder = downloads / (std::string(staging_folder_prefix) + std::to_string(n));
    std::error_code ec;
    if (!std::filesystem::create_directory(folder, ec) || ec) continue;
    // Only the user may look into a download while it is written.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    return folder;
  }
  return std::nullopt;
}

// Moves `file` to the first name of its series that nothing takes, trying the next one whenever
// the move finds a name taken (even by a dangling link, or by a file made a moment ago).
std::optional<std::filesystem::path> move_to_free_name(const std::filesystem::path& file,
                                                       const std::filesystem::path& folder) {
  const auto name = utf8_from_path(file.filename());
  if (!name) return std::nullopt;
  std::optional<std::filesystem::path> moved;
  bool failed = false;
  free_destination(folder, *name, [&](const std::filesystem::path& candidate) {
    switch (move_without_replacing(file, candidate)) {
      case MoveOutcome::moved:
        moved = candidate;
        return false;
      case MoveOutcome::taken:
        return true;
      case MoveOutcome::failed:
        failed = true;
        return false;
    }
    return false;
  });
  return failed ? std::nullopt : moved;
}

}  // namespace

bool ended_properly(const DownloadEnd& end) {
  return end.engine_succeeded && end.framing_ended &&
         (!end.announced || *end.announced == end.received);
}

std::optional<std::filesystem::path> DownloadRouter::on_started(
    const std::string& url, const std::filesystem::path& proposed) {
  auto folder = folders_.downloads_dir();
  if (!folder) return std::nullopt;
  // A new account may not have the folder yet.
  std::error_code ignored;
  std::filesystem::create_directories(*folder, ignored);
  auto staging = make_staging_folder(*folder);
  if (!staging) return std::nullopt;
  // The final name, already cleaned and short enough for every suffix it may still get.
  auto file = *staging / path_from_utf8(clean_file_name(candidate_name(proposed, url), rules_));
  running_.emplace(url, file);
  return file;
}

std::optional<std::filesystem::path> DownloadRouter::on_finished(const std::string& url,
                                                                 const DownloadEnd& end) {
  const bool reported = end.final_path && !end.final_path->empty();
  auto [first, last] = running_.equal_range(url);
  if (first == last) return std::nullopt;
  // The same address may be downloading twice: the engine's path tells which one ended.
  auto entry = first;
  for (auto it = first; reported && it != last; ++it) {
    if (it->second == *end.final_path) entry = it;
  }
  const std::filesystem::path recorded = entry->second;
  running_.erase(entry);
  const auto staging = recorded.parent_path();
  const auto name = utf8_from_path(recorded.filename()).value_or("?");
  std::optional<std::filesystem::path> kept;
  std::error_code ec;
  if (!ended_properly(end)) {
    // Nothing is shown for it, so the reason goes to the log.
    std::fprintf(stderr, "download %s did not end properly (%llu bytes received); removed\n",
                 name.c_str(), static_cast<unsigned long long>(end.received));
  } else if (std::filesystem::is_regular_file(std::filesystem::symlink_status(recorded, ec))) {
    // Only our own file counts, and only as a plain file: the engine's word on where it wrote
    // is not followed anywhere else.
    kept = move_to_free_name(recorded, staging.parent_path());
    if (!kept) {
      // A whole download is never deleted: it stays in its folder, which says what it is.
      std::fprintf(stderr, "download %s could not be moved out of %s\n", name.c_str(),
                   utf8_from_path(staging).value_or("?").c_str());
      return std::nullopt;
    }
  }
  // What is left (a cut-off body, the engine's temporary file) goes with the folder; removing
  // it never follows a link inside.
  std::filesystem::remove_all(staging, ec);
  if (!kept) return std::nullopt;
  auto absolute = std::filesystem::absolute(*kept, ec);
  if (ec) return std::nullopt;
  return absolute;
}

void DownloadRouter::abandon_running() {
  const auto running = std::exchange(running_, {});
  std::error_code ignored;
  for (const auto& [url, file] : running) std::filesystem::remove_all(file.parent_path(), ignored);
}

}  // namespace orvanta
