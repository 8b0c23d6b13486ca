// Check, download and verify through a recording HttpClient.
#include "update/updater.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/settings.h"
#include "build_config.h"
#include "support/fake_http_client.h"
#include "support/fake_platform.h"
#include "support/minisign_signer.h"

namespace orvanta::update {
namespace {

using testing::answer;
using testing::FakeHttpClient;
using testing::MinisignSigner;

// Serves both as the endpoint in the settings and as the key for scripted answers; the two must
// match or the fake client treats the request as unreachable.
constexpr const char* endpoint = "https://dash.test/desktop-updates/latest.json";

// Made on first use and shared by the whole run. settings_for puts its public key into the
// settings and the download tests sign with it, so signatures and settings built in different
// tests still belong together.
const MinisignSigner& signer() {
  static MinisignSigner s;
  return s;
}

// The target defaults to linux whatever system the test runs on, and windows rows work on a linux
// machine too. Fields not set here keep their defaults, which the download test relies on for the
// package cap.
UpdateSettings settings_for(std::string current = "1.9.3", TargetOs os = TargetOs::linux) {
  UpdateSettings settings;
  settings.endpoints = {endpoint};
  settings.pubkey = signer().public_key_setting();
  settings.current_version = std::move(current);
  settings.target = target_for(os);
  return settings;
}

// Splices its arguments into JSON without escaping, so they may hold no quotes or backslashes. The
// default signature is a filler: decide hands out updates that carry it, so the signature is not
// checked against a package at that stage.
std::string entry(const char* url, const char* sig = "c2ln") {
  return std::string(R"({"url":")") + url + R"(","signature":")" + sig + R"("})";
}

TEST(UpdateDecide, ComparesVersionsAndChoosesTheEntry) {
  // The fields are read in order of precedence: a set `error` makes the rest irrelevant, and a
  // null `version` means success with nothing to install, so `url` and `key` matter only when both
  // tests are passed.
  struct Case {
    const char* name;
    std::string current;
    TargetOs os;
    std::string manifest;
    const char* version;  // nullptr: no update
    const char* url = "";
    const char* key = "";  // the chosen target key ("" for the top-level entry)
    const char* error = nullptr;
  };
  // A fragment without braces, so that a row can place it beside "version" or "platforms" in one
  // object.
  const std::string top = R"("url":"https://dash.test/top","signature":"c2ln")";
  const std::string both_linux = R"("platforms":{"linux-x86_64":)" +
                                 entry("https://dash.test/plain") + R"(,"linux-x86_64-deb":)" +
                                 entry("https://dash.test/deb") + "}";
  // The order of versions is that of semantic versioning, where 1.5.0-beta.1 comes before 1.5.0,
  // with one addition: build metadata counts when all else is equal, so 1.5.0+2 is offered to a
  // running 1.5.0. For entries, the key with the installer comes first, then the plain one. Once
  // "platforms" exists the top-level pair is no fallback: without a matching key the answer is
  // "no-target".
  const Case cases[] = {
      {"v-prefixed newer version", "1.9.3", TargetOs::linux, R"({"version":"v2.0.0",)" + top + "}",
       "2.0.0", "https://dash.test/top"},
      {"same version", "1.9.3", TargetOs::linux, R"({"version":"1.9.3",)" + top + "}", nullptr},
      {"lower version", "1.9.3", TargetOs::linux, R"({"version":"1.9.2",)" + top + "}", nullptr},
      {"pre-release of the running version", "1.5.0", TargetOs::linux,
       R"({"version":"1.5.0-beta.1",)" + top + "}", nullptr},
      {"build metadata breaks the tie", "1.5.0", TargetOs::linux,
       R"({"version":"1.5.0+2",)" + top + "}", "1.5.0+2", "https://dash.test/top"},
      {"installer-specific key first", "1.0.0", TargetOs::linux,
       R"({"version":"1.1.0",)" + both_linux + "}", "1.1.0", "https://dash.test/deb",
       "linux-x86_64-deb"},
      {"plain key when the specific one is missing", "1.0.0", TargetOs::linux,
       R"({"version":"1.1.0","platforms":{"linux-x86_64":)" + entry("https://dash.test/plain") +
           "}}",
       "1.1.0", "https://dash.test/plain", "linux-x86_64"},
      {"windows keys on a windows target", "1.0.0", TargetOs::windows,
       R"({"version":"1.1.0","platforms":{"windows-x86_64":)" + entry("https://dash.test/w") +
           R"(,"windows-x86_64-nsis":)" + entry("https://dash.test/nsis") + "}}",
       "1.1.0", "https://dash.test/nsis", "windows-x86_64-nsis"},
      {"platforms win over the top-level pair", "1.0.0", TargetOs::linux,
       R"({"version":"1.1.0",)" + top + "," + both_linux + "}", "1.1.0", "https://dash.test/deb",
       "linux-x86_64-deb"},
      {"no entry for our keys, even with a top-level pair", "1.0.0", TargetOs::windows,
       R"({"version":"1.1.0",)" + top + "," + both_linux + "}", nullptr, "", "", "no-target"},
      {"package over http", "1.0.0", TargetOs::linux,
       R"({"version":"1.1.0","url":"http://dash.test/p","signature":"c2ln"})", nullptr, "", "",
       "not-https"},
      {"malformed manifest", "1.0.0", TargetOs::linux, R"({"version":"1.1"})", nullptr, "", "",
       "manifest"},
      {"running version unparsable", "1.0", TargetOs::linux, R"({"version":"1.1.0",)" + top + "}",
       nullptr, "", "", "version"},
  };
  for (const auto& c : cases) {
    auto result = decide(settings_for(c.current, c.os), c.manifest);
    if (c.error) {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error().code, c.error) << c.name << ": " << result.error().message;
      continue;
    }
    // Two layers: the outer result says whether the manifest could be judged, the inner one
    // whether it offers anything. Having no update is a success with an empty inner value.
    ASSERT_TRUE(result) << c.name << ": " << result.error().message;
    if (!c.version) {
      EXPECT_FALSE(*result) << c.name;
      continue;
    }
    ASSERT_TRUE(*result) << c.name;
    EXPECT_EQ((*result)->version, c.version) << c.name;
    // The version is reported as the settings spell it, next to the new one, which has lost any
    // leading "v".
    EXPECT_EQ((*result)->current_version, c.current) << c.name;
    EXPECT_EQ((*result)->url, c.url) << c.name;
    EXPECT_EQ((*result)->target_key, c.key) << c.name;
  }
}

TEST(UpdateSettings, ThisBuildsSettings) {
  auto app = build_settings();
  ASSERT_TRUE(app) << app.error().message;
  UpdateSettings settings = update_settings(*app);
  EXPECT_EQ(settings.endpoints, std::vector<std::string>{std::string(build::production_url) +
                                                         "/desktop-updates/latest.json"});
  // A literal, so raising the program's version means changing it here and in the User-Agent
  // expected further down.
  EXPECT_EQ(settings.current_version, "0.1.6");
  EXPECT_EQ(settings.pubkey, build::update_pubkey);
#ifdef _WIN32
  // The order is part of the check: decide takes the first key the manifest has, so the
  // installer-specific one must lead.
  EXPECT_EQ(settings.target.keys(),
            (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
#else
  EXPECT_EQ(settings.target.keys(), (std::vector<std::string>{"linux-x86_64-deb", "linux-x86_64"}));
#endif
  // Outside the #ifdef, so the windows keys are checked on every system.
  EXPECT_EQ(target_for(TargetOs::windows).keys(),
            (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
}

TEST(UpdateDecide, FailsClosedWithoutAKey) {
  auto settings = settings_for();
  settings.pubkey = "";  // what a release build without ORVANTA_UPDATE_PUBKEY has
  // Apart from the key this is a valid offer, 9.0.0 against a running 1.9.3, so the missing key is
  // the sole reason to refuse.
  auto result =
      decide(settings, R"({"version":"9.0.0","url":"https://dash.test/p","signature":"c2ln"})");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "update-key");

  FakeHttpClient http;
  settings.endpoints = {endpoint};
  EXPECT_FALSE(check(settings, http));
  EXPECT_TRUE(http.requests.empty());  // nothing is fetched that could not be verified
}

TEST(UpdateCheck, SendsTheManifestRequest) {
  FakeHttpClient http;
  // A 204 ends the check successfully at once, which leaves exactly one request to look at.
  http.answers[endpoint] = answer(204);
  auto settings = settings_for();
  auto result = check(settings, http);
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_EQ(http.requests.size(), 1u);
  const HttpRequest& r = http.requests[0];
  EXPECT_EQ(r.url, endpoint);
  using Headers = std::vector<std::pair<std::string, std::string>>;
  // Compared as an ordered list, so an extra header or another order fails too. The agent names
  // the version of this build, not the 1.9.3 in the settings.
  EXPECT_EQ(r.headers, (Headers{{"Accept", "application/json"},
                                {"User-Agent", "orvanta-studio-updater/0.1.6"}}));
  // 1 << 20 is 1,048,576 bytes: a manifest is held to 1 MiB, a package to the far larger cap
  // checked below.
  EXPECT_EQ(r.max_body_bytes, 1u << 20);
  // Only asks that each limit is set, so its length can be tuned without touching this test.
  EXPECT_GT(r.connect_timeout.count(), 0);
  EXPECT_GT(r.stall_timeout.count(), 0);
  EXPECT_GT(r.total_timeout.count(), 0);
}

TEST(UpdateCheck, FillsEndpointPlaceholdersAndInsistsOnHttps) {
  struct Case {
    const char* endpoint;
    TargetOs os;
    const char* address;  // nullptr: refused
  };
  const Case cases[] = {
      {"https://u.test/{{target}}/{{arch}}/{{bundle_type}}?v={{current_version}}", TargetOs::linux,
       "https://u.test/linux/x86_64/deb?v=1.9.3"},
      {"https://u.test/%7B%7Btarget%7D%7D-%7B%7Bbundle_type%7D%7D/%7b%7bcurrent_version%7d%7d",
       TargetOs::windows, "https://u.test/windows-nsis/1.9.3"},
      {"https://u.test/desktop-updates/latest.json", TargetOs::linux,
       "https://u.test/desktop-updates/latest.json"},
      {"http://u.test/latest.json", TargetOs::linux, nullptr},
      {"HTTPS://U.TEST/x", TargetOs::linux, "https://u.test/x"},
      {"file:///etc/passwd", TargetOs::linux, nullptr},
      {"not a url", TargetOs::linux, nullptr},
  };
  for (const auto& c : cases) {
    auto address = endpoint_address(settings_for("1.9.3", c.os), c.endpoint);
    if (!c.address) {
      ASSERT_FALSE(address) << c.endpoint;
      // One code covers a wrong scheme and text that is no URL at all.
      EXPECT_EQ(address.error().code, "not-https") << c.endpoint;
    } else {
      ASSERT_TRUE(address) << c.endpoint << ": " << address.error().message;
      EXPECT_EQ(*address, c.address);
    }
  }
  UpdateSettings unknown = settings_for();
  // An empty installer must still fill its place in the address, with "unknown", instead of
  // leaving a gap in the path.
  unknown.target.installer.clear();
  EXPECT_EQ(endpoint_address(unknown, "https://u.test/{{bundle_type}}").value(),
            "https://u.test/unknown");

  // An http endpoint anywhere in the list stops the check before the first request.
  FakeHttpClient http;
  auto settings = settings_for();
  settings.endpoints = {endpoint, "http://u.test/latest.json"};
  auto result = check(settings, http);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "not-https");
  EXPECT_TRUE(http.requests.empty());
}

TEST(UpdateCheck, FallsThroughEndpoints) {
  const std::string a = "https://a.test/m", b = "https://b.test/m", c = "https://c.test/m";
  const std::string good = R"({"version":"2.0.0","url":"https://a.test/p","signature":"c2ln"})";
  struct Case {
    const char* name;
    std::map<std::string, Result<HttpResponse>> answers;  // missing: unreachable
    const char* outcome;                                  // "update", "none" or an error code
    std::vector<std::string> asked;
  };
  // The rule behind the rows: an unreachable endpoint or a status outside 2xx moves on to the
  // next, while any 2xx ends the check, even when its body is no manifest. If no endpoint settles
  // it, a transport failure outranks mere statuses: with 404, unreachable, 404 the report is
  // "network" although the last answer was a 404. With statuses alone it is "no-manifest".
  const Case cases[] = {
      {"first unreachable, second answers", {{b, answer(200, good)}}, "update", {a, b}},
      {"first 500, second answers", {{a, answer(500)}, {b, answer(200, good)}}, "update", {a, b}},
      {"first answers, rest untouched", {{a, answer(200, good)}}, "update", {a}},
      {"204 is no update and the body is not read", {{a, answer(204, "not json")}}, "none", {a}},
      {"204 after an unreachable endpoint", {{b, answer(204)}}, "none", {a, b}},
      {"a 2xx body that is not JSON ends the check",
       {{a, answer(200, "<html>")}, {b, answer(200, good)}},
       "manifest",
       {a}},
      {"only non-2xx answers",
       {{a, answer(404)}, {b, answer(503)}, {c, answer(403)}},
       "no-manifest",
       {a, b, c}},
      {"an unreachable endpoint's failure is reported",
       {{a, answer(404)}, {c, answer(404)}},
       "network",
       {a, b, c}},
      {"a later manifest forgets an earlier failure",
       {{c, answer(200, good)}},
       "update",
       {a, b, c}},
      {"too large is a failure like any other",
       {{a, fail("too-large", "big")}, {b, answer(404)}, {c, answer(404)}},
       "too-large",
       {a, b, c}},
  };
  for (const auto& cs : cases) {
    FakeHttpClient http;
    http.answers = cs.answers;
    auto settings = settings_for();
    settings.endpoints = {a, b, c};
    auto result = check(settings, http);
    // Folds the three possible endings into one word: the error code, "update" for a filled inner
    // value, "none" for an empty one.
    std::string outcome = !result ? result.error().code : *result ? "update" : "none";
    EXPECT_EQ(outcome, cs.outcome) << cs.name << (result ? "" : ": " + result.error().message);
    // Compares the order as well, and shows that endpoints after the deciding one were left alone.
    EXPECT_EQ(http.urls(), cs.asked) << cs.name;
  }
}

TEST(UpdateCheck, FollowsRedirectsToHttpsOnly) {
  const std::string good = R"({"version":"2.0.0","url":"https://cdn.test/p","signature":"c2ln"})";
  {
    FakeHttpClient http;
    http.answers[endpoint] = answer(302, "", "https://cdn.test/latest.json");
    http.answers["https://cdn.test/latest.json"] = answer(200, good);
    auto result = check(settings_for(), http);
    ASSERT_TRUE(result && *result);
    // Each hop is a request of its own through the client, so the updater sees every address
    // before it is fetched.
    EXPECT_EQ(http.urls(), (std::vector<std::string>{endpoint, "https://cdn.test/latest.json"}));
  }
  {
    FakeHttpClient http;
    http.answers[endpoint] = answer(301, "", "http://cdn.test/latest.json");
    auto result = check(settings_for(), http);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, "not-https");
    // The plain http address was refused before being asked for; only the first request was made.
    EXPECT_EQ(http.requests.size(), 1u);
  }
  {
    FakeHttpClient http;
    http.answers[endpoint] = answer(307, "", endpoint);  // a loop
    auto result = check(settings_for(), http);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, "redirects");
    // The first request plus five followed redirects; the redirect in the sixth answer is no
    // longer followed.
    EXPECT_EQ(http.requests.size(), 6u);
  }
}

TEST(UpdateCheck, StopsWhenAskedTo) {
  FakeHttpClient http;
  std::stop_source stop;
  // Requested before the call, so the token has to be looked at before the first request. Nothing
  // is scripted here: a request that did go out would end as a network failure instead of
  // "cancelled".
  stop.request_stop();
  auto result = check(settings_for(), http, stop.get_token());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "cancelled");
  EXPECT_TRUE(http.requests.empty());
}

// Binary mode keeps line-end bytes as they are on Windows. A file that cannot be opened reads as
// empty, which the caller's comparison with a filled package then catches.
std::vector<std::uint8_t> bytes_of(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// Counts direct entries only, so a package in a subfolder of its own counts once. A folder that
// does not exist counts as 0, because the error goes into `ignored` and the iterator starts at its
// end.
std::size_t entries_in(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::size_t count = 0;
  for (auto it = std::filesystem::directory_iterator(folder, ignored);
       it != std::filesystem::directory_iterator(); ++it)
    ++count;
  return count;
}

TEST(UpdateDownload, KeepsOnlyAVerifiedFile) {
  const std::string package = "package bytes";
  const std::vector<std::uint8_t> bytes(package.begin(), package.end());
  AvailableUpdate update;
  update.version = "2.0.0";
  update.url = "https://dash.test/p.deb";
  // The signed comment names the same version as the update. The tampered row can therefore fail
  // only over its bytes, not over a version that does not match.
  update.signature = signer().sign(bytes, "timestamp:1\tversion:2.0.0");
  testing::FakeFolders dir;
  const auto folder = dir.root / "updates";

  struct Case {
    const char* name;
    Result<HttpResponse> answer;
    const char* error_code;  // nullptr: the file comes back
    // Left empty, it matches any message, so such a row checks the code alone.
    const char* message = "";
  };
  const Case cases[] = {
      {"signed package", answer(200, package), nullptr},
      {"404", answer(404, "not found"), "download-status",
       "Download request failed with status: 404"},
      {"500", answer(500), "download-status", "Download request failed with status: 500"},
      {"tampered package", answer(200, package + "!"), "signature"},
      {"network failure", fail("network", "timed out: stalled"), "network", "timed out: stalled"},
  };
  for (const auto& c : cases) {
    FakeHttpClient http;
    http.answers[update.url] = c.answer;
    // The result owns the downloaded file and goes away at the end of each round. The later rows
    // depend on this: the file from the first row must be gone before they count the folder's
    // entries and expect 0.
    auto result = download(settings_for(), update, http, folder);
    ASSERT_EQ(http.requests.size(), 1u) << c.name;
    EXPECT_EQ(http.requests[0].headers.front(),
              (std::pair<std::string, std::string>{"Accept", "application/octet-stream"}));
    // The default cap, 512 MiB or 536,870,912 bytes, is passed on to the client, which can then
    // stop the transfer itself.
    EXPECT_EQ(http.requests[0].max_body_bytes, 512ull << 20);
    EXPECT_GT(http.requests[0].total_timeout.count(), 0);
    // With a sink set, the body is handed on in pieces instead of being gathered in the response.
    EXPECT_NE(http.requests[0].body_sink, nullptr) << c.name;
    if (!c.error_code) {
      ASSERT_TRUE(result) << c.name << ": " << result.error().message;
      EXPECT_EQ(bytes_of(result->path()), bytes);
      // Two levels up is the given folder: each package lies in a subfolder of its own.
      EXPECT_EQ(result->path().parent_path().parent_path(), folder);
    } else {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error().code, c.error_code) << c.name;
      EXPECT_NE(result.error().message.find(c.message), std::string::npos)
          << c.name << ": " << result.error().message;
      EXPECT_EQ(entries_in(folder), 0u) << c.name;  // nothing of a refused package is left
    }
  }
  // The text itself is part of the contract.
  FakeHttpClient not_found;
  not_found.answers[update.url] = answer(404);
  // Compares the whole message, where the loop above only looks for a part of it.
  EXPECT_EQ(download(settings_for(), update, not_found, folder).error().message,
            "Download request failed with status: 404");

  FakeHttpClient http;
  // The signature is still in place; the scheme alone stops the download, before any request.
  update.url = "http://dash.test/p.deb";
  auto refused = download(settings_for(), update, http, folder);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "not-https");
  EXPECT_TRUE(http.requests.empty());
}

// A package streams to its file: what the program holds of it at once is one piece, however
// large it is, and a package over the cap is refused while it arrives, not after.
TEST(UpdateDownload, StreamsAnyPackageToDiskAndRefusesAnOversizedOneMidStream) {
  testing::FakeFolders dir;
  const auto folder = dir.root / "updates";
  // 8,388,608 bytes, so 128 pieces means 65,536 bytes each.
  constexpr std::uint64_t size = 8ull << 20;  // 128 pieces
  std::vector<std::uint8_t> package(size);
  // The value runs slowly ahead of the index and the cast keeps its low eight bits: 1 gives 1, 43
  // gives 44, and 255 gives 260, stored as 4.
  for (std::uint64_t i = 0; i < size; ++i) package[i] = static_cast<std::uint8_t>((i * 131) >> 7);
  // Holds the package by reference, so the vector must outlive both clients that stream from it.
  const auto byte = [&package](std::uint64_t i) { return package[i]; };
  AvailableUpdate update;
  update.version = "2.0.0";
  update.url = "https://dash.test/big.deb";
  update.signature = signer().sign(package, "timestamp:1\tversion:2.0.0");

  FakeHttpClient http;
  http.streamed[update.url] = testing::StreamedBody{size, byte};
  auto result = download(settings_for(), update, http, folder);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(std::filesystem::file_size(result->path()), size);
  EXPECT_EQ(http.sent_to_sink, size);
  // The memory bound itself: however long the body, no single piece may exceed this limit.
  EXPECT_LE(http.largest_piece, max_body_piece);

  // The cap, one byte short of the package: refused at the piece that crosses it, with no more
  // than the cap ever handed on, and no file left.
  auto settings = settings_for();
  // The cap is 8,388,607, so the earlier pieces fit and only the last one crosses it. This is the
  // tightest case: a check made on the finished file alone would let every byte through first.
  settings.max_package_bytes = size - 1;
  FakeHttpClient capped;
  capped.streamed[update.url] = testing::StreamedBody{size, byte};
  // Uses the same folder while `result` is still alive and keeps its file there, which is why the
  // count below is 1 and not 0.
  auto refused = download(settings, update, capped, folder);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "too-large");
  EXPECT_LT(capped.sent_to_sink, size);
  EXPECT_EQ(entries_in(folder), 1u);  // the verified one above, only
}

// Committed files made once by minisign (the secret key was thrown away): the formats as they
// are on disk, independent of the minisign installed today.
TEST(UpdateFixtures, CommittedManifestAndSignaturesVerify) {
  // Starts from the source folder, so the working directory does not matter. A missing file reads
  // as an empty string and shows up later as a failed decide or verify.
  auto read = [](const char* name) {
    std::ifstream file(std::string(ORVANTA_SOURCE_DIR) + "/tests/unit/data/update/" + name,
                       std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  };
  // The default of 1.9.3 would be newer than the fixture's 1.4.0, and decide would then offer
  // nothing.
  UpdateSettings settings = settings_for("1.0.0");
  // Replaces the key of the test signer. The setting is the base64 of the whole key file, not just
  // of its key line.
  settings.pubkey = testing::to_base64(read("fixture.pub"));
  const std::string package = read("package.bin");
  const std::vector<std::uint8_t> bytes(package.begin(), package.end());

  auto found = decide(settings, read("manifest-platforms.json"));
  ASSERT_TRUE(found && *found) << (found ? "no update" : found.error().message);
  EXPECT_EQ((*found)->version, "1.4.0");
  EXPECT_EQ((*found)->target_key, "linux-x86_64-deb");
  EXPECT_TRUE(verify(settings, **found, bytes));  // "ED", no version field

  // A copy, so that the version and address stay those of the manifest while the signature is
  // exchanged.
  AvailableUpdate update = **found;
  update.signature = testing::to_base64(read("ed.minisig"));  // "Ed", signed as version 1.4.0
  EXPECT_TRUE(verify(settings, update, bytes));

  auto top = decide(settings, read("manifest-top-level.json"));
  ASSERT_TRUE(top && *top);
  // Pre-release and build parts survive in full, as the version is later compared with the one in
  // the signature.
  EXPECT_EQ((*top)->version, "2.0.0-rc.1+build.7");
  EXPECT_EQ((*top)->target_key, "");
  // Nothing but the version changes: the same signature and bytes verified just above, so the
  // refusal can come only from the version signed into the comment. It keeps a correctly signed
  // 1.4.0 package from being passed off as 2.0.0.
  update.version = (*top)->version;
  EXPECT_EQ(verify(settings, update, bytes).error().code, "version-mismatch");
}

}  // namespace
}  // namespace orvanta::update
