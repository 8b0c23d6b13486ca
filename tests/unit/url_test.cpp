#include "url/url.h"

#include <gtest/gtest.h>

namespace orvanta::url {
namespace {

TEST(Url, ParsesAnOrdinaryDashboardAddress) {
  const auto url = Url::parse("HTTPS://Dash.Example.COM:443/a/./b/../c?x=1#top");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "https://dash.example.com/a/c?x=1#top");
}

}  // namespace
}  // namespace orvanta::url
