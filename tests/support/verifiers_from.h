// PKCE verifiers drawn from a shell's system randomness: each shell's tests run this against
// its own source, so the core's tests never link a shell.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ports/random.h"
#include "signin/pkce.h"

namespace orvanta::testing {

inline bool is_base64url(const std::string& text) {
  return text.find_first_not_of(
             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") ==
         std::string::npos;
}

// 2000 verifiers: every one 43 base64url characters with a 43-character challenge, none twice.
inline void expect_fresh_verifiers(Random& random) {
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

}  // namespace orvanta::testing
