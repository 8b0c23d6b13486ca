/*
 * Runs the shared fresh-verifiers check on SodiumRandom, with real random bytes instead of
 * scripted ones.
 */
#include "shells/linux/random_sodium.h"

#include "support/verifiers_from.h"

namespace orvanta::linux_shell {
namespace {

TEST(SodiumRandom, GivesFreshVerifiers) {
  SodiumRandom random;
  testing::expect_fresh_verifiers(random);
}

}  // namespace
}  // namespace orvanta::linux_shell
