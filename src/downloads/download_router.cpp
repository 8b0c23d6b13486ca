#include "downloads/download_router.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

#include "base/log.h"
#include "downloads/file_move.h"

namespace orvanta {
namespace {

// A new folder only: one that exists already (or a link of that name) is never reused, so
// nothing can be waiting in it. Each start clears the empty ones crashed runs left; those with
// something in them stay (a whole download that could not be moved out) and cost a step each.
constexpr unsigned staging_attempts = 1000;

std::string staging_name(unsigned n) {
  return std::string(staging_folder_prefix) + std::to_string(n);
}

std::optional<HeldFolder> make_staging_folder(const std::filesystem::path& downloads) {
  for (unsigned n = 1; n <= staging_attempts; ++n) {
    if (auto held = HeldFolder::make(downloads / staging_name(n))) return held;
  }
  return std::nullopt;
}

// A staging folder's name: the prefix and a number of ours, nothing else.
bool is_staging_name(const std::string& name) {
  if (!name.starts_with(staging_folder_prefix)) return false;
  const std::string_view number = std::string_view(name).substr(staging_folder_prefix.size());
  return !number.empty() && number.size() <= 9 &&
         number.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string shown(const std::filesystem::path& path) { return utf8_from_path(path).value_or("?"); }

// A download's address as the log gets it (which keeps an address's origin and path only). A
// data: address is the file itself, megabytes of it, so only its scheme goes.
std::string logged_address(const std::string& url) {
  constexpr std::string_view data = "data:";
  const bool is_data =
      url.size() >= data.size() && std::equal(data.begin(), data.end(), url.begin(),
                                              [](char a, char b) { return a == (b | 0x20); });
  return is_data ? "data:\u2026" : url;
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
  return end.engine_succeeded && (!end.announced || *end.announced == end.received);
}

std::size_t clear_abandoned_staging(Folders& folders) {
  auto downloads = folders.downloads_dir();
  if (!downloads) return 0;
  std::size_t cleared = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(*downloads, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const auto name = utf8_from_path(it->path().filename());
    if (name && is_staging_name(*name) && clear_if_abandoned(it->path())) ++cleared;
  }
  if (cleared > 0) {
    log_milestone("downloads", "cleared " + std::to_string(cleared) +
                                   " empty staging folders that earlier runs left in " +
                                   shown(*downloads));
  }
  return cleared;
}

std::optional<std::filesystem::path> DownloadRouter::on_started(
    const std::string& url, const std::filesystem::path& proposed) {
  // The address is followed by a space in every line, so the log's scrubbing sees it whole.
  const std::string what =
      "staging the download of " + logged_address(url) + " in the Downloads folder";
  auto folder = folders_.downloads_dir();
  if (!folder) {
    log_failure("downloads", what, folder.error());
    return std::nullopt;
  }
  // A new account may not have the folder yet.
  std::error_code ignored;
  std::filesystem::create_directories(*folder, ignored);
  auto staging = make_staging_folder(*folder);
  if (!staging) {
    log_failure("downloads", what,
                Error{"no-staging-folder", "cannot make a new private folder in " + shown(*folder) +
                                               ", so the download is cancelled"});
    return std::nullopt;
  }
  // The final name, already cleaned and short enough for every suffix it may still get.
  auto file =
      staging->path() / path_from_utf8(clean_file_name(candidate_name(proposed, url), rules_));
  running_.emplace(url, Running{file, std::move(*staging)});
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
    if (it->second.file == *end.final_path) entry = it;
  }
  const std::filesystem::path recorded = entry->second.file;
  HeldFolder staging = std::move(entry->second.folder);
  running_.erase(entry);
  const std::string what = "keeping the download " + shown(recorded.filename());
  const std::string from = "from " + logged_address(url) + " ";
  std::optional<std::filesystem::path> kept;
  std::error_code ec;
  if (!ended_properly(end)) {
    // Nothing is shown for it, so the reason goes to the log.
    std::string received = std::to_string(end.received) + " bytes received";
    if (end.announced) received += " of " + std::to_string(*end.announced) + " announced";
    log_failure("downloads", what,
                Error{end.engine_succeeded ? "cut-off" : "failed",
                      from + "did not end properly (" + received + "); removed"});
  } else if (std::filesystem::is_regular_file(std::filesystem::symlink_status(recorded, ec))) {
    // Only our own file counts, and only as a plain file: the engine's word on where it wrote
    // is not followed anywhere else.
    kept = move_to_free_name(recorded, staging.path().parent_path());
    if (!kept) {
      // A whole download is never deleted: it stays in its folder, which says what it is, and
      // which the next start keeps since it is not empty.
      log_failure("downloads", what,
                  Error{"not-moved", from + "could not be moved out of " + shown(staging.path())});
      return std::nullopt;
    }
  }
  // What is left (a cut-off body, the engine's temporary file) goes with the folder; removing
  // it never follows a link inside.
  staging.remove();
  if (!kept) return std::nullopt;
  auto absolute = std::filesystem::absolute(*kept, ec);
  if (ec) return std::nullopt;
  return absolute;
}

void DownloadRouter::abandon_running() {
  auto running = std::exchange(running_, {});
  for (auto& [url, download] : running) download.folder.remove();
}

}  // namespace orvanta
