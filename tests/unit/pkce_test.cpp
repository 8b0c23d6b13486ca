#include "signin/pkce.h"

#include <gtest/gtest.h>

#include <set>

#ifdef _WIN32
#include "platform/windows/random_system.h"
#else
#include "platform/linux/random_sodium.h"
#endif
#include "support/fake_platform.h"

namespace orvanta {
namespace {

bool is_base64url(const std::string& text) {
  return text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") ==
         std::string::npos;
}

TEST(Pkce, Rfc7636AppendixB) {
  testing::FakeRandom random;
  random.script = {116, 24,  223, 180, 151, 153, 224, 37, 79, 250, 96,  125, 216, 173, 187, 186,
                   22,  212, 37,  77,  105, 214, 191, 240, 91, 88,  5,  88,  83,  132, 141, 121};
  const auto verifier = make_verifier(random);
  ASSERT_TRUE(verifier);
  EXPECT_EQ(*verifier, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
  EXPECT_EQ(s256_challenge(*verifier), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Pkce, VerifiersAndChallengesFromTheSystemSource) {
#ifdef _WIN32
  windows_shell::SystemRandom random;
#else
  linux_shell::SodiumRandom random;
#endif
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    const auto verifier = make_verifier(random);
    ASSERT_TRUE(verifier);
    const std::string challenge = s256_challenge(*verifier);
    ASSERT_EQ(verifier->size(), 43u);
    ASSERT_EQ(challenge.size(), 43u);
    ASSERT_TRUE(is_base64url(*verifier)) << *verifier;
    ASSERT_TRUE(is_base64url(challenge)) << challenge;
    ASSERT_TRUE(seen.insert(*verifier).second) << "a verifier came twice";
  }
}

TEST(Pkce, NoVerifierWithoutRandomness) {
  testing::FakeRandom random;
  random.fails = true;
  EXPECT_FALSE(make_verifier(random));
}

TEST(Pkce, Base64UrlHasNoPadding) {
  const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
      {{}, ""}, {{0xFB}, "-w"}, {{0xFB, 0xFF}, "-_8"}, {{0xFB, 0xFF, 0xBF}, "-_-_"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(base64url(bytes), text);
}

}  // namespace
}  // namespace orvanta
