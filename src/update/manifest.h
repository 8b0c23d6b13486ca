// The update manifest: one JSON document announcing the newest version and, per target, where
// its package is and the package's signature.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "ports/error.h"
#include "update/semver.h"

namespace orvanta::update {

struct ManifestEntry {
  std::string url;        // an absolute URL, serialised by the URL parser
  std::string signature;  // base64 of a minisign signature file; checked when verifying
};

struct UpdateManifest {
  Version version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // a valid RFC 3339 stamp when present
  // When the manifest has "platforms", the entries by target key and no `everywhere`;
  // otherwise `everywhere` is the top-level url and signature.
  std::optional<std::map<std::string, ManifestEntry, std::less<>>> platforms;
  std::optional<ManifestEntry> everywhere;
};

// Reads a manifest body. Unknown fields are ignored; a field of a known name with the wrong
// type is an error, as are a missing or malformed version, a pub_date that is not RFC 3339, a
// platform entry without url or signature or with an invalid URL, and (without "platforms")
// a missing top-level url or signature. Error code "manifest".
Result<UpdateManifest> read_manifest(std::string_view json_text);

}  // namespace orvanta::update
