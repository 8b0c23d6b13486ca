// What an update check found, and the pair the update task keeps until the user answers: the
// find and its verified package file.
#pragma once

#include <optional>
#include <string>

#include "update/package_file.h"

namespace orvanta::update {

struct AvailableUpdate {
  std::string version;          // canonical form, "1.4.0" for a manifest's "v1.4.0"
  std::string current_version;  // canonical form
  std::string url;              // the package address
  std::string signature;        // base64 of the package's minisign signature file
  std::string target_key;       // the platform entry chosen; empty for the top-level entry
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
};

// A downloaded update waiting for the user's answer; the file passed verification when it was
// stored and is verified once more right before the installer is started on it.
struct PendingUpdate {
  AvailableUpdate update;
  PackageFile package;
};

}  // namespace orvanta::update
