// What an update check found, and the pair the update task keeps until the user answers: the
// find and its verified package bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// A downloaded update waiting for the user's answer; the bytes passed verification when they
// were stored and are verified once more before they are installed.
struct PendingUpdate {
  AvailableUpdate update;
  std::vector<std::uint8_t> package;
};

}  // namespace orvanta::update
