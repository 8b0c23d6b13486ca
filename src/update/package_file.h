// A downloaded update package on disk, from its first byte to the installer: a new file that is
// its owner's alone (mode 0600 where files have modes), in a new folder of its own (0700) below
// the installer's package folder, so nothing else sits beside it when an installer runs from
// there and nobody else can read, plant or swap it between its verification and its
// installation. The body streams into it as it arrives, so a package of any size costs the
// program a piece of memory. The file and its folder go when this object goes, unless the
// installer has taken them over.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "ports/error.h"
#include "ports/http_client.h"

namespace orvanta::update {

// The file's name inside its folder; an installer may rename it to what its kind needs.
inline constexpr std::string_view package_file_name = "package";

class PackageFile final : public BodySink {
 public:
  // Makes "<root>/update-<random>/package", making `root` private first when it is missing.
  // Error code "file".
  static Result<PackageFile> create(const std::filesystem::path& root);

  PackageFile(PackageFile&& other) noexcept;
  PackageFile& operator=(PackageFile&& other) noexcept;
  PackageFile(const PackageFile&) = delete;
  PackageFile& operator=(const PackageFile&) = delete;
  ~PackageFile() override;

  // Appends a piece at the end. Error code "file" (a full disk, for one).
  Status write(std::span<const std::uint8_t> piece) override;
  // Flushes and closes the file for writing; nothing is written after this.
  Status finish();

  const std::filesystem::path& path() const { return path_; }
  std::uint64_t size() const { return size_; }
  // From now on the file and its folder are the installer's: they stay when this goes.
  void hand_over() { path_.clear(); }

 private:
  PackageFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  void close_fd();
  void remove();

  std::filesystem::path path_;  // empty once handed over or moved from
  int fd_ = -1;                 // open for writing until finish()
  std::uint64_t size_ = 0;
};

// Removes the folders earlier runs left below `root` ("update-*": a run that ended while a
// download waited for its answer or crashed, an installer done with its file). Called at the
// first check of a run, when none of them is this run's; one an installer still runs from
// cannot be removed on Windows and stays for a later run.
void remove_package_leftovers(const std::filesystem::path& root);

}  // namespace orvanta::update
