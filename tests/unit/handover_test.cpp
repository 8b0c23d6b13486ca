/*
 * Pins down how a working folder and its arguments become bytes and come back, how those bytes sit
 * inside a length-prefixed frame, which names are derived from an identifier, and how a link is
 * picked out of the arguments. A frame carries a kind number and an activation token beside the
 * data, and read_frame gives back the kind and data that decode_handover takes. The kind selects
 * the format when decoding. Expected bytes are spelled out, because a round trip alone would still
 * pass if both directions changed together.
 */
#include "instance/handover.h"

#include <gtest/gtest.h>

#include "signin/deep_link.h"
#include "instance/handover_frame.h"
#include "instance/instance_names.h"

namespace orvanta {
namespace {

using namespace std::string_literals;

TEST(Handover, BytesOnTheWire) {
  const Handover h{"/home/u", {"/opt/orvanta/orvanta-studio", "--hidden", ""}};
  // NUL separates fields and does not end them: the final NUL here stands before the empty third
  // argument. The s suffix matters, since a plain literal would be cut at the first NUL.
  EXPECT_EQ(encode_handover(h), "/home/u\0/opt/orvanta/orvanta-studio\0--hidden\0"s);
  EXPECT_EQ(encode_handover({"", {}}), "");
  // The lone byte 0xFF is not valid UTF-8 and goes out as U+FFFD, the bytes EF BF BD.
  EXPECT_EQ(encode_handover({"C:\\w", {"C:\\a.exe", "\xff"}}), "C:\\w\0C:\\a.exe\0\xEF\xBF\xBD"s);
}

TEST(Handover, Decoding) {
  struct Case {
    const char* name;
    std::uint32_t kind;
    std::string data;
    std::optional<Handover> expected;
  };
  // Each NUL in kind 1543 starts one more argument, so "/w" has none while "/w\0/exe\0" has two,
  // the second empty. Kind 1542 splits at '|' and drops what follows the first NUL. An unknown
  // kind gives nullopt, which differs from empty data of a known kind.
  const std::vector<Case> cases = {
      {"current form", 1543, "/w\0/exe\0orvantastudio://auth?code=1"s,
       Handover{"/w", {"/exe", "orvantastudio://auth?code=1"}}},
      {"empty argument kept", 1543, "/w\0/exe\0\0x"s, Handover{"/w", {"/exe", "", "x"}}},
      {"trailing empty argument", 1543, "/w\0/exe\0"s, Handover{"/w", {"/exe", ""}}},
      {"working folder unknown", 1543, "\0/exe"s, Handover{"", {"/exe"}}},
      {"folder only", 1543, "/w", Handover{"/w", {}}},
      {"nothing at all", 1543, "", Handover{"", {}}},
      {"invalid UTF-8 replaced", 1543, "/w\0\xff"s, Handover{"/w", {"\xEF\xBF\xBD"}}},
      {"legacy form", 1542, "/w|/exe|--hidden\0ignored"s, Handover{"/w", {"/exe", "--hidden"}}},
      {"another kind", 7, "/w\0/exe"s, std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = decode_handover(c.kind, c.data);
    // Both sides must agree on having a value before either is dereferenced below.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->working_dir, c.expected->working_dir) << c.name;
    EXPECT_EQ(got->args, c.expected->args) << c.name;
  }
}

TEST(Handover, RoundTrip) {
  // All of this is valid UTF-8, which an exact round trip needs because invalid bytes are
  // replaced. The %20 must come back still escaped.
  const Handover h{"/tmp/ü", {"/exe", "a b", "", "orvantastudio://auth?code=x%20y"}};
  auto back = decode_handover(handover_kind, encode_handover(h));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->working_dir, h.working_dir);
  EXPECT_EQ(back->args, h.args);
}

TEST(HandoverFrame, TheDataTravelUnchangedBesideTheToken) {
  const HandoverFrame frame{1543, "/w\0/exe\0orvantastudio://auth?code=1"s, "launcher-42_TIME1234"};
  const std::string bytes = encode_frame(frame);
  // The header is three little-endian 32-bit numbers: the kind 0x0607 = 1543, the data length 0x23
  // = 35 and the token length 0x14 = 20. With the 12 header bytes the frame is 67 bytes long.
  EXPECT_EQ(bytes.substr(0, 12), "\x07\x06\0\0\x23\0\0\0\x14\0\0\0"s);
  EXPECT_EQ(bytes.substr(12, frame.data.size()), frame.data);

  // Arriving piece by piece: incomplete until the last byte.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    ASSERT_EQ(read_frame(std::string_view(bytes).substr(0, n)).status, FrameStatus::incomplete)
        << n;
  }
  const FrameRead read = read_frame(bytes);
  ASSERT_EQ(read.status, FrameStatus::complete);
  EXPECT_EQ(read.frame.kind, 1543u);
  EXPECT_EQ(read.frame.data, frame.data);
  EXPECT_EQ(read.frame.activation_token, frame.activation_token);
}

TEST(HandoverFrame, OversizedOrOverlongIsRefused) {
  // The lengths come from real strings, so the bodies are built first and then cut off, leaving a
  // header that announces more than follows.
  const auto header = [](std::uint32_t data, std::uint32_t token) {
    HandoverFrame f{1543, std::string(data, 'x'), std::string(token, 't')};
    return encode_frame(f).substr(0, frame_header_bytes);
  };
  // The header alone decides: nothing beyond it has to be read.
  EXPECT_EQ(read_frame(header(max_frame_data_bytes + 1, 0)).status, FrameStatus::refused);
  EXPECT_EQ(read_frame(header(0, max_activation_token_bytes + 1)).status, FrameStatus::refused);
  // The largest 32-bit length: added to the 12 header bytes in 32-bit arithmetic it would wrap to
  // 11 and look small.
  EXPECT_EQ(read_frame("\x07\x06\0\0\xff\xff\xff\xff\0\0\0\0"s).status, FrameStatus::refused);
  // The limit itself is still allowed, so the reader waits for the announced data.
  EXPECT_EQ(read_frame(header(max_frame_data_bytes, 0)).status, FrameStatus::incomplete);
  // More bytes than announced.
  EXPECT_EQ(read_frame(encode_frame({1543, "/w", ""}) + "x").status, FrameStatus::refused);
}

TEST(InstanceNames, FromTheIdentifier) {
  const InstanceNames names = instance_names("art.velkaro.studio");
  EXPECT_EQ(names.lock, "art.velkaro.studio-sim");
  EXPECT_EQ(names.window_class, "art.velkaro.studio-sic");
  EXPECT_EQ(names.window_title, "art.velkaro.studio-siw");
}

TEST(DeepLink, Recognition) {
  const std::vector<std::string> schemes{"orvantastudio"};
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> link;  // the URL recognised
    bool sign_in_callback;
  };
  // The scheme is lowered by parsing, but the host of a non-special scheme keeps its case, so
  // "Auth" is a link and no callback. A further argument after the link, as with "--hidden", means
  // no link is found.
  const Case cases[] = {
      {{"/exe", "orvantastudio://auth?code=1"}, "orvantastudio://auth?code=1", true},
      {{"/exe", "ORVANTASTUDIO://auth?code=1"}, "orvantastudio://auth?code=1", true},
      {{"/exe", "orvantastudio://Auth?code=1"}, "orvantastudio://Auth?code=1", false},
      {{"/exe", "orvantastudio://open/settings"}, "orvantastudio://open/settings", false},
      {{"/exe", "orvantastudio://auth?code=1", "--hidden"}, std::nullopt, false},
      {{"/exe"}, std::nullopt, false},
      {{}, std::nullopt, false},
      {{"/exe", "https://auth/?code=1"}, std::nullopt, false},
      {{"/exe", "not a url"}, std::nullopt, false},
      {{"/exe", "orvantastudio://au th"}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    // The guard keeps the row with no arguments from reading past the end.
    const std::string name = c.args.size() > 1 ? c.args[1] : "(none)";
    const auto link = find_deep_link(c.args, schemes);
    if (!c.link) {
      EXPECT_FALSE(link) << name;
      continue;
    }
    ASSERT_TRUE(link) << name;
    EXPECT_EQ(link->href(), *c.link) << name;
    EXPECT_EQ(is_sign_in_callback(*link), c.sign_in_callback) << name;
  }
}

TEST(DeepLink, OnlyOurSchemeCarriesSignInCallbacks) {
  // A link of another registered scheme is recognised, but never taken for a callback.
  const auto link = find_deep_link({"/exe", "other://auth?code=1"}, {"other", "orvantastudio"});
  ASSERT_TRUE(link);
  EXPECT_FALSE(is_sign_in_callback(*link));
}

}  // namespace
}  // namespace orvanta
