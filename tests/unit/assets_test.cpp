// The compiled-in pages come back whole from whichever storage the build chose (compressed on
// Linux, plain on Windows), and nothing else is an asset.
#include "pages/assets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace orvanta::pages {
namespace {

std::string source_file(const std::string& name) {
  std::ifstream in(std::string(ORVANTA_SOURCE_DIR) + "/loader/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Assets, EachAssetIsItsSourceFileWithItsType) {
  const std::pair<const char*, const char*> cases[] = {
      {"index.html", "text/html; charset=utf-8"},
      {"logo.png", "image/png"},
  };
  for (const auto& [name, type] : cases) {
    const auto found = asset(std::string("/") + name);
    ASSERT_TRUE(found) << name;
    EXPECT_EQ(found->mime_type, type) << name;
    const std::string bytes(found->bytes.begin(), found->bytes.end());
    EXPECT_EQ(bytes, source_file(name)) << name;
  }
  for (const char* path : {"", "/", "index.html", "/index.html/", "/page-script.js", "/../x"}) {
    EXPECT_FALSE(asset(path)) << path;
  }
}

}  // namespace
}  // namespace orvanta::pages
