/*
 * Checks which addresses app_asset_response answers with an embedded asset and which with a bare
 * 404, comparing each served answer with what pages::asset holds for the expected path.
 */
#include "shells/windows/app_assets.h"

#include <gtest/gtest.h>

#include "base/app_origin.h"
#include "base/names.h"
#include "pages/assets.h"

namespace orvanta::windows_shell {
namespace {

TEST(AppAssets, OnlyTheAppOriginsTwoAssetsAreServed) {
  // Shares the app's scheme and host, so the port alone must be enough to refuse it.
  const std::string other_port =
      std::string(names::app_scheme) + "://" + std::string(names::app_host) + ":8443/index.html";
  struct Case {
    const char* name;
    std::string uri;
    std::optional<std::string_view> asset;  // the path of the asset served, else not found
  };
  // The path is looked up without query or fragment and with dot segments resolved, so
  // "../index.html" ends at /index.html. The root has no asset of its own and does not fall back
  // to the loader.
  const Case cases[] = {
      {"the loader", app_page_url("index.html"), "/index.html"},
      {"the logo", app_page_url("logo.png"), "/logo.png"},
      {"a query does not change the asset", app_page_url("index.html?x=1"), "/index.html"},
      {"the loader's fragment", app_page_url("index.html#offline"), "/index.html"},
      {"the origin's root", app_page_url(""), std::nullopt},
      {"another path", app_page_url("missing.js"), std::nullopt},
      {"a path that climbs", app_page_url("../index.html"), "/index.html"},
      {"another port of the same host", other_port, std::nullopt},
      {"another origin, the same path", "https://127.0.0.1:8443/index.html", std::nullopt},
      {"not an address", "index.html", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    const AssetResponse answer = app_asset_response(c.uri);
    if (!c.asset) {
      EXPECT_EQ(answer.status, 404) << c.name;
      EXPECT_EQ(answer.reason, L"Not Found") << c.name;
      EXPECT_EQ(answer.headers, L"") << c.name;
      EXPECT_TRUE(answer.content.empty()) << c.name;
      continue;
    }
    const auto asset = pages::asset(*c.asset);
    // Stops the test here, because the checks below dereference the asset.
    ASSERT_TRUE(asset) << c.name;
    EXPECT_EQ(answer.status, 200) << c.name;
    EXPECT_EQ(answer.reason, L"OK") << c.name;
    // Widening character by character is enough for a plain ASCII MIME type; the header carries no
    // trailing line break.
    EXPECT_EQ(answer.headers,
              L"Content-Type: " + std::wstring(asset->mime_type.begin(), asset->mime_type.end()))
        << c.name;
    // Compares addresses, not contents: the answer must point at the asset's own bytes, so a copy
    // would fail.
    EXPECT_EQ(answer.content.data(), asset->bytes.data()) << c.name;
    EXPECT_EQ(answer.content.size(), asset->bytes.size()) << c.name;
  }
}

}  // namespace
}  // namespace orvanta::windows_shell
