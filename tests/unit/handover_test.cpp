#include "instance/handover.h"

#include <gtest/gtest.h>

#include "signin/deep_link.h"

namespace orvanta {
namespace {

using namespace std::string_literals;

TEST(Handover, BytesOnTheWire) {
  const Handover h{"/home/u", {"/opt/orvanta/orvanta-studio", "--hidden", ""}};
  EXPECT_EQ(encode_handover(h), "/home/u\0/opt/orvanta/orvanta-studio\0--hidden\0"s);
  EXPECT_EQ(encode_handover({"", {}}), "");
}

TEST(Handover, Decoding) {
  struct Case {
    const char* name;
    std::uint32_t kind;
    std::string data;
    std::optional<Handover> expected;
  };
  const std::vector<Case> cases = {
      {"current form", 1543, "/w\0/exe\0orvantastudio://auth?code=1"s,
       Handover{"/w", {"/exe", "orvantastudio://auth?code=1"}}},
      {"empty argument kept", 1543, "/w\0/exe\0\0x"s, Handover{"/w", {"/exe", "", "x"}}},
      {"working folder unknown", 1543, "\0/exe"s, Handover{"", {"/exe"}}},
      {"folder only", 1543, "/w", Handover{"/w", {}}},
      {"invalid UTF-8 replaced", 1543, "/w\0\xff"s, Handover{"/w", {"\xEF\xBF\xBD"}}},
      {"legacy form", 1542, "/w|/exe|--hidden\0ignored"s, Handover{"/w", {"/exe", "--hidden"}}},
      {"unknown kind", 7, "/w\0/exe"s, std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = decode_handover(c.kind, c.data);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->working_dir, c.expected->working_dir) << c.name;
    EXPECT_EQ(got->args, c.expected->args) << c.name;
  }
}

TEST(Handover, RoundTrip) {
  const Handover h{"/tmp/ü", {"/exe", "a b", "", "orvantastudio://auth?code=x%20y"}};
  auto back = decode_handover(handover_kind, encode_handover(h));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->working_dir, h.working_dir);
  EXPECT_EQ(back->args, h.args);
}

TEST(DeepLink, Recognition) {
  using Args = std::vector<std::string>;
  EXPECT_TRUE(find_deep_link(Args{"/exe", "orvantastudio://auth?code=1"}));
  EXPECT_TRUE(find_deep_link(Args{"/exe", "ORVANTASTUDIO://auth?code=1"}));
  EXPECT_FALSE(find_deep_link(Args{"/exe", "orvantastudio://auth?code=1", "--hidden"}));
  EXPECT_FALSE(find_deep_link(Args{"/exe"}));
  EXPECT_FALSE(find_deep_link(Args{"/exe", "https://auth/"}));
  EXPECT_FALSE(find_deep_link(Args{"/exe", "not a url"}));

  EXPECT_EQ(sign_in_callbacks(R"(["orvantastudio://auth?code=1"])").size(), 1u);
  EXPECT_EQ(sign_in_callbacks(R"(["orvantastudio://Auth?code=1"])").size(), 0u);
  EXPECT_EQ(sign_in_callbacks(R"(["orvantastudio://other?code=1"])").size(), 0u);
  EXPECT_EQ(sign_in_callbacks(R"(["orvantastudio://auth?code=1", 5])").size(), 0u);
  EXPECT_EQ(sign_in_callbacks(R"(["orvantastudio://auth?code=1", "nope"])").size(), 0u);
  EXPECT_EQ(sign_in_callbacks("{}").size(), 0u);
}

}  // namespace
}  // namespace orvanta
