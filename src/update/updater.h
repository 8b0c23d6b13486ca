// Check, download and verify: the update protocol against the dashboard's update endpoint.
// Plain functions of the settings and an HttpClient, so the update task, the release checker
// and the tests all run the same code. Nothing here shows anything; the one thing written to
// disk is the package, into a private file of its own (package_file.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "ports/error.h"
#include "ports/http_client.h"
#include "update/available_update.h"
#include "update/package_file.h"
#include "update/update_target.h"

namespace orvanta {
struct AppSettings;
}

namespace orvanta::update {

struct UpdateSettings {
  std::vector<std::string> endpoints;  // tried in order; each must be https
  std::string pubkey;                  // base64 of a minisign public key file
  std::string current_version;         // the running version
  UpdateTarget target;
  // Bounds on what a server can make us wait for or hold in memory.
  std::chrono::seconds connect_timeout{30};
  std::chrono::seconds stall_timeout{60};
  std::chrono::seconds manifest_timeout{120};
  // Generous enough for the largest package on a slow line; it only stops a server that
  // trickles a byte now and then from holding the download open for ever.
  std::chrono::seconds package_timeout{2 * 3600};
  std::uint64_t max_manifest_bytes = 1ull << 20;
  // The manifest says nothing of a package's size, so this is the bound a package is held to
  // while it arrives: the download ends at the first byte past it.
  std::uint64_t max_package_bytes = 512ull << 20;
};

// The update settings of this build: its endpoint, key, version and target.
UpdateSettings update_settings(const AppSettings& app);

// No value: the manifest offers nothing newer than the running version.
using CheckResult = Result<std::optional<AvailableUpdate>>;

// Fetches the manifest from the first endpoint that gives one and decides. 204 means no
// update. A failed request moves on to the next endpoint; a 2xx body that is not a valid
// manifest ends the check with an error.
CheckResult check(const UpdateSettings& settings, HttpClient& http, std::stop_token stop = {});

// The decision on a manifest body already in hand: version comparison, then the entry for
// this build's target keys.
CheckResult decide(const UpdateSettings& settings, std::string_view manifest_json);

// Streams the package into a new private file below `folder` and verifies the file as it is on
// disk; the file comes back only when verified, and is removed otherwise.
Result<PackageFile> download(const UpdateSettings& settings, const AvailableUpdate& update,
                             HttpClient& http, const std::filesystem::path& folder,
                             std::stop_token stop = {});

// The minisign check of package bytes against the settings' key, plus the signed-version
// rule: a "version:" field in the trusted comment must name the announced version.
Status verify(const UpdateSettings& settings, const AvailableUpdate& update,
              std::span<const std::uint8_t> package);

// The same check on a package file, for the update task and the release checker: an "ED"
// package is hashed slice by slice as it is read; an "Ed" package is read whole, since its
// signature covers the bytes themselves (minisign signs "ED" unless told otherwise). Error
// code "file" when it cannot be read.
Status verify_file(const UpdateSettings& settings, const AvailableUpdate& update,
                   const std::filesystem::path& package);

// The endpoint with its placeholders ({{current_version}}, {{target}}, {{arch}},
// {{bundle_type}}, plain or percent-encoded) filled in; an error unless it is an https URL.
Result<std::string> endpoint_address(const UpdateSettings& settings, std::string_view endpoint);

// "orvanta-studio-updater/<version>"
std::string user_agent();

}  // namespace orvanta::update
