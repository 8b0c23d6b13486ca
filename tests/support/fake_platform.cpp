/*
 * Makes and removes the temporary root of each FakeFolders. The process id keeps parallel test
 * programs apart, the counter the objects within one.
 */
#include "support/fake_platform.h"

#include <atomic>
#include <unistd.h>

namespace orvanta::testing {

FakeFolders::FakeFolders() {
  static std::atomic<int> counter{0};
  root = std::filesystem::temp_directory_path() /
         ("orvanta-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // Clears what a killed run with the same process id left.
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
}

FakeFolders::~FakeFolders() {
  // With an error code the removal reports failure without throwing from the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

}  // namespace orvanta::testing
