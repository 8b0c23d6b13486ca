// The private folders a download is written in, each held by the run that made it, so that a
// later start (of this profile or another one sharing the Downloads folder) can tell a live
// download's folder from one a crashed run left behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

namespace orvanta {

// One staging folder this run made and holds while its download runs. Holding it keeps
// clear_if_abandoned away from it; letting go (or the process ending, however it ends) frees it.
class HeldFolder {
 public:
  // Makes `folder` anew (nothing may be at its name, not even a link), private to the user, and
  // holds it. Nothing when that fails, or when a start is about to clear the name.
  static std::optional<HeldFolder> make(const std::filesystem::path& folder);

  HeldFolder(HeldFolder&& other) noexcept;
  HeldFolder& operator=(HeldFolder&& other) noexcept;
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  ~HeldFolder();

  const std::filesystem::path& path() const { return path_; }
  // Lets go of the folder and removes it with whatever is left in it, never through a link.
  void remove();

 private:
  HeldFolder(std::filesystem::path path, std::intptr_t handle)
      : path_(std::move(path)), handle_(handle) {}
  void let_go();

  std::filesystem::path path_;
  std::intptr_t handle_;  // the system's handle of the open folder, which carries the hold
};

// Removes `folder` when it is an empty folder (not a link) that no run holds; the answer says
// whether it went. A live download's folder, and one with anything in it, stay.
bool clear_if_abandoned(const std::filesystem::path& folder);

}  // namespace orvanta
