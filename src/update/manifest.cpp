#include "update/manifest.h"

#include <nlohmann/json.hpp>

#include "update/quoted.h"
#include "update/rfc3339.h"
#include "url/url.h"

namespace orvanta::update {
namespace {

using nlohmann::json;

std::unexpected<Error> bad(std::string message) { return fail("manifest", std::move(message)); }

// An optional string member: absent (or null) gives nothing; any other non-string is an error.
Result<std::optional<std::string>> string_member(const json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return bad(std::string("\"") + name + "\" is not a string");
  return std::optional<std::string>(it->get<std::string>());
}

Result<ManifestEntry> read_entry(const json& object, const std::string& where) {
  auto url = string_member(object, "url");
  if (!url) return std::unexpected(url.error());
  auto signature = string_member(object, "signature");
  if (!signature) return std::unexpected(signature.error());
  if (!*url) return bad(where + " has no \"url\"");
  if (!*signature) return bad(where + " has no \"signature\"");
  auto parsed = url::Url::parse(**url);
  if (!parsed) return bad(where + " has an invalid \"url\": " + quote_untrusted(**url));
  // Keep the parser's serialisation, not the text: the parser forgives stray spaces, tabs and
  // missing slashes that another URL reader (the HTTP client's) would read differently, and
  // the address that was checked must be the one that is fetched.
  return ManifestEntry{parsed->href(), std::move(**signature)};
}

}  // namespace

Result<UpdateManifest> read_manifest(std::string_view text) {
  // No exceptions: a parse error gives a discarded value.
  json doc = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return bad("the manifest is not valid JSON");
  if (!doc.is_object()) return bad("the manifest is not a JSON object");

  UpdateManifest manifest;
  // "name" is the older spelling of "version"; "version" wins when both are there.
  auto version = string_member(doc, "version");
  if (!version) return std::unexpected(version.error());
  if (!*version) {
    version = string_member(doc, "name");
    if (!version) return std::unexpected(version.error());
  }
  if (!*version) return bad("the manifest has no \"version\"");
  auto parsed = Version::parse_tagged(**version);
  if (!parsed) return bad("\"version\" is not a semantic version: " + quote_untrusted(**version));
  manifest.version = std::move(*parsed);

  auto notes = string_member(doc, "notes");
  if (!notes) return std::unexpected(notes.error());
  manifest.notes = std::move(*notes);

  auto pub_date = string_member(doc, "pub_date");
  if (!pub_date) return std::unexpected(pub_date.error());
  if (*pub_date && !parse_rfc3339(**pub_date))
    return bad("\"pub_date\" is not an RFC 3339 date-time: " + quote_untrusted(**pub_date));
  manifest.pub_date = std::move(*pub_date);

  auto platforms = doc.find("platforms");
  if (platforms != doc.end() && !platforms->is_null()) {
    if (!platforms->is_object()) return bad("\"platforms\" is not an object");
    manifest.platforms.emplace();
    for (const auto& [key, value] : platforms->items()) {
      std::string where = "platform " + quote_untrusted(key);
      if (!value.is_object()) return bad(where + " is not an object");
      auto entry = read_entry(value, where);
      if (!entry) return std::unexpected(entry.error());
      manifest.platforms->emplace(key, std::move(*entry));
    }
  } else {
    auto entry = read_entry(doc, "the manifest");
    if (!entry) return std::unexpected(entry.error());
    manifest.everywhere = std::move(*entry);
  }
  return manifest;
}

}  // namespace orvanta::update
