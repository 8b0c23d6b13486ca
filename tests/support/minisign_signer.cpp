#include "support/minisign_signer.h"

#include "support/run_program.h"

#include <gtest/gtest.h>
#include <sodium.h>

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

std::string to_base64(std::string_view bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::string from_base64(std::string_view text) {
  std::string out(text.size(), '\0');
  size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                        nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return {};
  out.resize(length);
  return out;
}

MinisignSigner::MinisignSigner() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvanta-minisign-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    ADD_FAILURE() << "cannot make a temporary folder";
    return;
  }
  dir_ = pattern;
  EXPECT_EQ(run({"minisign", "-G", "-W", "-p", (dir_ / "key.pub").string(), "-s", (dir_ / "key.sec").string()}), 0)
      << "minisign -G failed (is Debian's minisign installed?)";
}

MinisignSigner::~MinisignSigner() {
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

std::string MinisignSigner::public_key_setting() const { return to_base64(read_all(dir_ / "key.pub")); }

std::string MinisignSigner::sign(std::span<const std::uint8_t> data, std::string_view trusted_comment,
                                 bool legacy) const {
  auto file = dir_ / "package";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  std::vector<std::string> args = {"minisign", "-S", "-s", (dir_ / "key.sec").string(), "-m", file.string(),
                                   "-x", (dir_ / "package.minisig").string(), "-t", std::string(trusted_comment)};
  if (legacy) args.push_back("-l");
  EXPECT_EQ(run(args), 0) << "minisign -S failed";
  return to_base64(read_all(dir_ / "package.minisig"));
}

}  // namespace orvanta::testing
