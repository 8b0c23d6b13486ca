/*
 * Checks the PKCE helpers against fixed values: scripted random bytes must give a known verifier
 * and challenge, and failing randomness no verifier.
 */
#include "signin/pkce.h"

#include <gtest/gtest.h>

#include "support/fake_platform.h"

namespace orvanta {
namespace {

TEST(Pkce, Rfc7636AppendixB) {
  testing::FakeRandom random;
  // 32 bytes are 256 bits; at 6 bits a character that makes a verifier of 43 characters.
  random.script = {116, 24,  223, 180, 151, 153, 224, 37,  79, 250, 96, 125, 216, 173, 187, 186,
                   22,  212, 37,  77,  105, 214, 191, 240, 91, 88,  5,  88,  83,  132, 141, 121};
  const auto verifier = make_verifier(random);
  ASSERT_TRUE(verifier);
  EXPECT_EQ(*verifier, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
  EXPECT_EQ(s256_challenge(*verifier), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Pkce, NoVerifierWithoutRandomness) {
  testing::FakeRandom random;
  random.fails = true;
  EXPECT_FALSE(make_verifier(random));
}

TEST(Pkce, Base64UrlHasNoPadding) {
  // 0xFB splits into 111110 (62, "-") and 11 padded to 110000 (48, "w").
  const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
      {{}, ""}, {{0xFB}, "-w"}, {{0xFB, 0xFF}, "-_8"}, {{0xFB, 0xFF, 0xBF}, "-_-_"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(base64url(bytes), text);
}

}  // namespace
}  // namespace orvanta
