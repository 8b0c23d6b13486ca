/*
 * Signs test data by running the minisign program. The constructor makes a temporary folder and a
 * key pair in it, sign() puts its data there, runs the tool and returns the signature file as
 * base64, and the destructor removes the folder. The methods share only dir_, which stays empty
 * when no folder could be made.
 */
#include "support/minisign_signer.h"

#include "support/run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace orvanta::testing {
namespace {

int run(std::vector<std::string> args) { return run_program(std::move(args)).status; }

std::string read_all(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

MinisignSigner::MinisignSigner() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "orvanta-minisign-XXXXXX").string();
  // mkdtemp writes the final name over the six X's in place, so pattern has to be a writable
  // buffer.
  if (!mkdtemp(pattern.data())) {
    ADD_FAILURE() << "cannot make a temporary folder";
    return;
  }
  dir_ = pattern;
  // -W leaves the secret key without a password, so no run stops to ask for one.
  EXPECT_EQ(run({"minisign", "-G", "-W", "-p", (dir_ / "key.pub").string(), "-s",
                 (dir_ / "key.sec").string()}),
            0)
      << "minisign -G failed (is Debian's minisign installed?)";
}

MinisignSigner::~MinisignSigner() {
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

std::string MinisignSigner::public_key_setting() const {
  return to_base64(read_all(dir_ / "key.pub"));
}

std::string MinisignSigner::sign(std::span<const std::uint8_t> data,
                                 std::string_view trusted_comment, bool legacy) const {
  auto file = dir_ / "package";
  {
    // The inner block closes the stream, so the bytes are on file before minisign reads them.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
  }
  std::vector<std::string> args = {"minisign", "-S",
                                   "-s",       (dir_ / "key.sec").string(),
                                   "-m",       file.string(),
                                   "-x",       (dir_ / "package.minisig").string(),
                                   "-t",       std::string(trusted_comment)};
  if (legacy) args.push_back("-l");
  EXPECT_EQ(run(args), 0) << "minisign -S failed";
  return to_base64(read_all(dir_ / "package.minisig"));
}

}  // namespace orvanta::testing
