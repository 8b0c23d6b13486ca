/*
 * Finds, downloads and verifies an update. check fills in and tests the endpoint addresses, asks
 * them in turn and passes a fetched manifest to decide, which compares versions and picks the
 * entry for this build. download then streams the package to disk and runs verify_file on it
 * before handing it to the caller. These three begin with prepare, so a key or running version
 * that cannot be read stops them early. Nothing is kept between calls: what one step learned
 * travels in AvailableUpdate and PackageFile.
 */
#include "update/updater.h"

#include <array>
#include <fstream>
#include <memory>

#include "base/settings.h"
#include "base/names.h"
#include "update/https_fetch.h"
#include "update/manifest.h"
#include "update/minisign.h"
#include "update/quoted.h"
#include "update/semver.h"
#include "url/url.h"

namespace orvanta::update {
namespace {

constexpr std::string_view download_failed = "Download request failed with status: ";

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted value, so a value that contains the placeholder itself
  // is not expanded again and the loop ends. `from` must not be empty, since an empty text is
  // found at every position.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The checks every entry point makes before doing any work: without a usable key nothing can
// be verified, so nothing is fetched either (fail closed), and the running version must parse.
Result<Version> prepare(const UpdateSettings& settings) {
  // Only tests that the key decodes; begin_verification decodes it again from the settings when it
  // is needed.
  if (auto key = minisign::decode_public_key(settings.pubkey); !key)
    return std::unexpected(key.error());
  auto current = Version::parse_tagged(settings.current_version);
  if (!current)
    return fail("version", "the running version is not a semantic version: " +
                               quote_untrusted(settings.current_version));
  return *current;
}

// Sets what both kinds of request share; size limit, total timeout and body sink are left to the
// caller because a manifest and a package differ in them.
HttpRequest request_for(const UpdateSettings& settings, std::string url, std::string_view accept,
                        std::stop_token stop) {
  HttpRequest request;
  request.url = std::move(url);
  request.headers = {{"Accept", std::string(accept)}, {"User-Agent", user_agent()}};
  request.connect_timeout = settings.connect_timeout;
  request.stall_timeout = settings.stall_timeout;
  request.stop = std::move(stop);
  return request;
}

bool is_success(long status) { return status >= 200 && status <= 299; }

}  // namespace

// Fields not assigned here, such as the timeouts and size limits, keep the defaults of
// UpdateSettings.
UpdateSettings update_settings(const AppSettings& app) {
  UpdateSettings settings;
  settings.endpoints = {app.update_endpoint};
  settings.pubkey = app.update_pubkey;
  settings.current_version = std::string(app.version);
  settings.target = this_build_target();
  return settings;
}

std::string user_agent() {
  return std::string(names::program) + "-updater/" + std::string(names::version);
}

Result<std::string> endpoint_address(const UpdateSettings& settings, std::string_view endpoint) {
  std::string address(endpoint);
  // The table below holds only views, so this string has to live as long as the table.
  const std::string bundle =
      settings.target.installer.empty() ? "unknown" : settings.target.installer;
  const std::array<std::pair<std::string_view, std::string_view>, 4> values{{
      {"current_version", settings.current_version},
      {"target", settings.target.os},
      {"arch", settings.target.arch},
      {"bundle_type", bundle},
  }};
  for (const auto& [name, value] : values) {
    std::string n(name);
    // The braces may stand percent-encoded in the configured address, in either letter case, so
    // three spellings are replaced.
    replace_all(address, "{{" + n + "}}", value);
    replace_all(address, "%7B%7B" + n + "%7D%7D", value);
    replace_all(address, "%7b%7b" + n + "%7d%7d", value);
  }
  // The scheme is judged after the placeholders are filled in, because that is the address which
  // will be requested.
  auto url = url::Url::parse(address);
  if (!url || url->scheme() != "https")
    return fail("not-https",
                "the update endpoint is not an https URL: " + quote_untrusted(address));
  return url->href();
}

// Endpoints are asked in their configured order until one settles the matter: 204 means no update,
// and any other 2xx answer is decided on its body, even if that manifest turns out to be unusable.
// Transport errors and other statuses move on to the next endpoint.
CheckResult check(const UpdateSettings& settings, HttpClient& http, std::stop_token stop) {
  if (auto ready = prepare(settings); !ready) return std::unexpected(ready.error());
  if (settings.endpoints.empty()) return fail("no-manifest", "no update endpoint is configured");

  // Every address is checked before the first request goes out.
  std::vector<std::string> addresses;
  // One unusable endpoint fails the whole check, even when the others are fine.
  for (const auto& endpoint : settings.endpoints) {
    auto address = endpoint_address(settings, endpoint);
    if (!address) return std::unexpected(address.error());
    addresses.push_back(std::move(*address));
  }

  std::optional<Error> failure;
  std::string answers;
  for (const auto& address : addresses) {
    if (stop.stop_requested()) return fail("cancelled", "the update check was cancelled");
    HttpRequest request = request_for(settings, address, "application/json", stop);
    // No sink is set for a manifest: its body is held in memory, and this limit bounds it.
    request.max_body_bytes = settings.max_manifest_bytes;
    request.total_timeout = settings.manifest_timeout;
    auto response = fetch_following_https(http, std::move(request));
    if (!response) {
      // A cancellation concerns the whole check and not this endpoint, so no further one is tried.
      if (response.error().code == "cancelled") return std::unexpected(response.error());
      failure = response.error();
      continue;
    }
    if (!is_success(response->status)) {
      answers += (answers.empty() ? "" : ", ") + quote_untrusted(address) + " answered " +
                 std::to_string(response->status);
      continue;
    }
    // 204 counts as a success, so it must be caught before its body is read as a manifest.
    if (response->status == 204) return std::optional<AvailableUpdate>{};
    std::string_view body(reinterpret_cast<const char*>(response->body.data()),
                          response->body.size());
    return decide(settings, body);
  }
  // A transport error, the last one if there were several, is reported ahead of refused statuses;
  // the collected answers are shown only when no endpoint failed in transport.
  if (failure) return std::unexpected(*failure);
  return fail("no-manifest", "no valid update manifest could be fetched (" + answers + ")");
}

CheckResult decide(const UpdateSettings& settings, std::string_view manifest_json) {
  // check keeps only the error of its own prepare call, so the running version is parsed again
  // here.
  auto current = prepare(settings);
  if (!current) return std::unexpected(current.error());
  auto manifest = read_manifest(manifest_json);
  if (!manifest) return std::unexpected(manifest.error());
  // An equal version counts as up to date and an older one is not offered. Build metadata takes
  // part: a running 1.4.0+1 is offered 1.4.0+2.
  if (manifest->version <= *current) return std::optional<AvailableUpdate>{};

  AvailableUpdate update;
  update.version = manifest->version.to_string();
  update.current_version = current->to_string();
  update.notes = manifest->notes;
  update.pub_date = manifest->pub_date;
  // With `everywhere` set the target keys are not consulted and target_key stays empty. The other
  // branch dereferences `platforms`, so read_manifest has to deliver one of the two.
  if (manifest->everywhere) {
    update.url = manifest->everywhere->url;
    update.signature = manifest->everywhere->signature;
  } else {
    const auto keys = settings.target.keys();
    for (const auto& key : keys) {
      if (auto it = manifest->platforms->find(key); it != manifest->platforms->end()) {
        update.url = it->second.url;
        update.signature = it->second.signature;
        update.target_key = key;
        break;
      }
    }
    // Still empty means no key matched, because a key itself holds at least the dash between
    // system and processor.
    if (update.target_key.empty()) {
      std::string names;
      for (const auto& key : keys) names += (names.empty() ? "" : ", ") + key;
      return fail("no-target",
                  "the manifest has no entry for any of this build's targets (" + names + ")");
    }
  }
  // The signature protects the bytes, but an http address would still hand who fetches what
  // to anyone on the path; packages come over TLS or not at all.
  if (!is_https_url(update.url))
    return fail("not-https",
                "the package address is not an https URL: " + quote_untrusted(update.url));
  return update;
}

Result<PackageFile> download(const UpdateSettings& settings, const AvailableUpdate& update,
                             HttpClient& http, const std::filesystem::path& folder,
                             std::stop_token stop) {
  if (auto ready = prepare(settings); !ready) return std::unexpected(ready.error());
  auto address = url::Url::parse(update.url);
  if (!address || address->scheme() != "https")
    return fail("not-https",
                "the package address is not an https URL: " + quote_untrusted(update.url));
  // This object owns the file and its folder, so an early return below also removes what has been
  // written.
  auto file = PackageFile::create(folder);
  if (!file) return std::unexpected(file.error());
  HttpRequest request =
      request_for(settings, address->href(), "application/octet-stream", std::move(stop));
  request.max_body_bytes = settings.max_package_bytes;
  request.total_timeout = settings.package_timeout;
  // The request points at the local object, so `file` must stay where it is until the fetch has
  // returned.
  request.body_sink = &*file;
  auto response = fetch_following_https(http, std::move(request));
  if (!response) return std::unexpected(response.error());
  if (!is_success(response->status))
    return fail("download-status", std::string(download_failed) + std::to_string(response->status));
  // Must come before the verification: verify_file opens the path anew and has to find every byte
  // flushed.
  if (auto finished = file->finish(); !finished) return std::unexpected(finished.error());
  // The bytes as they are on disk are the ones checked, and the ones the installer will run.
  if (auto verified = verify_file(settings, update, file->path()); !verified)
    return std::unexpected(verified.error());
  // The move passes ownership to the caller, so the end of this function no longer removes the
  // file.
  return std::move(*file);
}

namespace {

// A decoded key and signature, handed out by begin_verification only when their key ids agree.
struct Verification {
  minisign::PublicKey key;
  minisign::Signature signature;
};

// Everything that needs no package bytes: both texts decode and the key ids agree.
Result<Verification> begin_verification(const UpdateSettings& settings,
                                        const AvailableUpdate& update) {
  auto key = minisign::decode_public_key(settings.pubkey);
  if (!key) return std::unexpected(key.error());
  auto signature = minisign::decode_signature(update.signature);
  if (!signature) return std::unexpected(signature.error());
  if (auto same = minisign::check_key_id(*key, *signature); !same)
    return std::unexpected(same.error());
  return Verification{*key, std::move(*signature)};
}

// A "version:" field in the trusted comment must name the announced version, so a genuinely
// signed old package cannot be announced as a new one.
Status check_signed_version(const minisign::Signature& signature, const AvailableUpdate& update) {
  auto signed_text = minisign::signed_version(signature.trusted_comment);
  // Without such a field there is nothing to compare, and the signature alone decides.
  if (!signed_text) return {};
  // Leading 'v' letters are dropped on both sides, so a signed "v1.4.0" matches an announced
  // "1.4.0".
  auto signed_version = Version::parse_tagged(*signed_text);
  auto announced = Version::parse_tagged(update.version);
  // Both versions: equal in every part, build metadata included. Otherwise the texts decide.
  bool same =
      signed_version && announced ? *signed_version == *announced : *signed_text == update.version;
  if (!same) {
    return fail("version-mismatch", "the package was signed as version " +
                                        quote_untrusted(*signed_text) + ", not the announced " +
                                        quote_untrusted(update.version));
  }
  return {};
}

}  // namespace

// For a package already in memory. The version is compared last, because the comment it is read
// from counts for nothing until the signature has been checked.
Status verify(const UpdateSettings& settings, const AvailableUpdate& update,
              std::span<const std::uint8_t> package) {
  auto v = begin_verification(settings, update);
  if (!v) return std::unexpected(v.error());
  if (auto verified = minisign::verify(v->key, v->signature, package); !verified) return verified;
  return check_signed_version(v->signature, update);
}

// Called by download and again by the install step just before the installer starts. A prehashed
// signature lets the file be hashed piece by piece in fixed memory; otherwise the whole package is
// loaded, since minisign::verify takes all its bytes at once.
Status verify_file(const UpdateSettings& settings, const AvailableUpdate& update,
                   const std::filesystem::path& path) {
  auto v = begin_verification(settings, update);
  if (!v) return std::unexpected(v.error());
  std::ifstream file(path, std::ios::binary);
  if (!file) return fail("file", "cannot open " + path.string());

  Status verified;
  if (v->signature.prehashed) {
    // Slices small enough to stay in cache while they are hashed.
    constexpr std::size_t slice = 64 * 1024;
    auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(slice);
    minisign::PrehashStream hash;
    // The read that meets the end fails the stream but still reports its bytes through gcount, so
    // the last short slice is hashed before the loop ends: 100 KiB gives 65536 and then 36864
    // bytes.
    while (file) {
      file.read(reinterpret_cast<char*>(buffer.get()), slice);
      hash.update({buffer.get(), static_cast<std::size_t>(file.gcount())});
    }
    // Reaching the end also stops the loop; the bad bit is what tells a read error from that.
    if (file.bad()) return fail("file", "cannot read " + path.string());
    verified = minisign::verify_digest(v->key, v->signature, hash.finish());
  } else {
    std::error_code error;
    auto size = static_cast<std::size_t>(std::filesystem::file_size(path, error));
    // On failure file_size returns the largest value of its type, so the error must be tested
    // before the size is used to allocate.
    if (error) return fail("file", "cannot read " + path.string());
    // Not zero-filled first: every byte is about to be overwritten by the read.
    auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    // A file that shrank since it was measured fails the read, and one that grew is caught by the
    // peek.
    if (!file.read(reinterpret_cast<char*>(bytes.get()), static_cast<std::streamsize>(size)) ||
        file.peek() != std::char_traits<char>::eof())
      return fail("file", "cannot read " + path.string() + " (did it change while being read?)");
    verified = minisign::verify(v->key, v->signature, {bytes.get(), size});
  }
  if (!verified) return verified;
  return check_signed_version(v->signature, update);
}

}  // namespace orvanta::update
