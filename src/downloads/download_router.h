// Where the main web view's downloads go, and what becomes of each at its end. The engine never
// writes into the Downloads folder itself: each download is written into a fresh private folder
// of ours inside it, which holds nothing a link could have been planted at, whatever temporary
// names the engine uses there. A download that ended properly is then moved out to a cleaned
// name that nothing else has, by a move that never follows or replaces what is at that name;
// one that did not is deleted with its folder and never shown. It never asks the user.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "downloads/file_names.h"
#include "downloads/staging_folder.h"
#include "ports/app_events.h"
#include "ports/folders.h"

namespace orvanta {

// The private folders' names: hidden, and saying what they hold should a crash leave one.
inline constexpr std::string_view staging_folder_prefix = ".incomplete-download-";

// True when what the engine reports shows the whole body arrived: it reported no failure, and
// the bytes received are the length the response announced, if it did.
bool ended_properly(const DownloadEnd& end);

// Removes the staging folders that runs which ended without clearing them (a crash, a kill)
// left in the Downloads folder: those that are empty and that no run holds, so a download of
// another profile running now is never touched. Answers how many went.
std::size_t clear_abandoned_staging(Folders& folders);

class DownloadRouter {
 public:
  explicit DownloadRouter(Folders& folders, NameRules rules = host_name_rules)
      : folders_(folders), rules_(rules) {}

  // Where the engine writes a download of `url` that starts now: a file named as the download
  // will be, in a new private folder in the Downloads folder, held until the download ends.
  // Nothing (the download is to be cancelled, and the reason is logged) without a Downloads
  // folder or when the private folder cannot be made.
  std::optional<std::filesystem::path> on_started(const std::string& url,
                                                  const std::filesystem::path& proposed);

  // Forgets the download and clears its private folder. A download that ended properly is first
  // moved to the first free name of "name", "name (1)", ... in the Downloads folder; the answer
  // is that file's absolute path, to reveal. Nothing for anything else, and for a download this
  // router did not place.
  std::optional<std::filesystem::path> on_finished(const std::string& url, const DownloadEnd& end);

  // The application ends: the engine cancels what is still running, and those downloads will not
  // report back, so their private folders go now.
  void abandon_running();

  // How many downloads are running: placed and not yet finished or abandoned.
  std::size_t running() const { return running_.size(); }

 private:
  Folders& folders_;
  NameRules rules_;
  struct Running {
    std::filesystem::path file;
    HeldFolder folder;
  };
  // The running downloads, keyed by address: the same address may be downloading more than
  // once. The engine reports downloads on the loop thread only.
  std::multimap<std::string, Running> running_;
};

}  // namespace orvanta
