// Signatures made by Debian's minisign at test time, checked by our verifier, then spoilt one
// way at a time.
#include "update/minisign.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "support/minisign_signer.h"
#include "update/updater.h"

namespace orvanta::update {
namespace {

using testing::from_base64;
using testing::MinisignSigner;
using testing::to_base64;

std::vector<std::uint8_t> package_bytes() {
  std::vector<std::uint8_t> bytes(4096);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return bytes;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0, nl;
  while ((nl = text.find('\n', start)) != std::string::npos) {
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string join(const std::vector<std::string>& lines, const char* eol = "\n") {
  std::string out;
  for (const auto& l : lines) out += l + eol;
  return out;
}

// Rewrites one line of the signature file inside its base64 wrapping.
std::string edit_line(const std::string& signature, std::size_t index,
                      const std::function<void(std::string&)>& edit) {
  auto lines = lines_of(from_base64(signature));
  edit(lines.at(index));
  return to_base64(join(lines));
}

// Edits the bytes a base64 line stands for.
std::function<void(std::string&)> edit_decoded(const std::function<void(std::string&)>& edit) {
  return [edit](std::string& line) {
    std::string raw = from_base64(line);
    edit(raw);
    line = to_base64(raw);
  };
}

struct Fixture {
  MinisignSigner signer;
  MinisignSigner other;  // a second key pair: another key id
};

Fixture& keys() {
  static Fixture fixture;
  return fixture;
}

TEST(Minisign, VerifiesMinisignOutputAndRefusesEachKindOfDamage) {
  const auto package = package_bytes();
  const MinisignSigner& signer = keys().signer;
  const std::string key = signer.public_key_setting();

  struct Case {
    const char* name;
    std::function<std::string()> signature;  // the manifest's signature string
    const char* announced = "1.4.0";
    const char* error_code = nullptr;  // nullptr: accepted
    bool flip_package = false;
  };
  auto sign = [&](std::string_view comment, bool legacy = false) {
    return signer.sign(package, comment, legacy);
  };
  const std::string ed = sign("timestamp:1\tfile:p", true);
  const auto file = std::filesystem::temp_directory_path() /
                    ("orvanta-minisign-test-" + std::to_string(getpid()));
  const std::string prehashed = sign("timestamp:1\tfile:p");

  const Case cases[] = {
      {"Ed (bytes signed) verifies", [&] { return ed; }},
      {"ED (digest signed) verifies", [&] { return prehashed; }},
      {"another key's signature is refused by key id",
       [&] { return keys().other.sign(package, "c"); }, "1.4.0", "key-id"},
      {"another key under our key id fails the cryptography",
       [&] {
         std::string theirs = keys().other.sign(package, "c");
         std::string our_id = from_base64(lines_of(from_base64(prehashed))[1]).substr(2, 8);
         return edit_line(theirs, 1,
                          edit_decoded([&](std::string& raw) { raw.replace(2, 8, our_id); }));
       },
       "1.4.0", "signature"},
      {"flipped package byte, Ed", [&] { return ed; }, "1.4.0", "signature", true},
      {"flipped package byte, ED", [&] { return prehashed; }, "1.4.0", "signature", true},
      {"flipped signature byte",
       [&] { return edit_line(prehashed, 1, edit_decoded([](std::string& r) { r[40] ^= 1; })); },
       "1.4.0", "signature"},
      {"ED relabelled Ed",
       [&] { return edit_line(prehashed, 1, edit_decoded([](std::string& r) { r[1] = 'd'; })); },
       "1.4.0", "signature"},
      {"flipped trusted comment",
       [&] { return edit_line(prehashed, 2, [](std::string& l) { l.back() ^= 1; }); }, "1.4.0",
       "signature"},
      {"flipped global signature",
       [&] { return edit_line(prehashed, 3, edit_decoded([](std::string& r) { r[0] ^= 1; })); },
       "1.4.0", "signature"},
      // The signed-version rule.
      {"signed version matches", [&] { return sign("timestamp:1\tfile:p\tversion:1.4.0"); }},
      {"signed version with a leading v matches", [&] { return sign("version:v1.4.0"); }},
      {"first version field counts", [&] { return sign("version:1.4.0\tversion:9.9.9"); }},
      {"signed version differs", [&] { return sign("timestamp:1\tversion:1.4.0"); }, "1.4.1",
       "version-mismatch"},
      {"signed build metadata differs", [&] { return sign("version:1.4.0+b1"); }, "1.4.0",
       "version-mismatch"},
      {"unparsable signed version compared as text", [&] { return sign("version:1.4"); }, "1.4.0",
       "version-mismatch"},
      {"version field must start the field", [&] { return sign("xversion:9.9.9"); }},
      // Shape.
      {"CRLF line endings",
       [&] { return to_base64(join(lines_of(from_base64(prehashed)), "\r\n")); }},
      {"outer base64 wrapped like base64(1)",
       [&] {
         std::string wrapped;
         for (std::size_t i = 0; i < prehashed.size(); i += 76)
           wrapped += prehashed.substr(i, 76) + "\n";
         return wrapped;
       }},
      {"empty", [] { return std::string(); }, "1.4.0", "signature"},
      {"outer base64 invalid", [&] { return prehashed + "!"; }, "1.4.0", "signature"},
      {"outer base64 truncated", [&] { return prehashed.substr(0, prehashed.size() - 3); }, "1.4.0",
       "signature"},
      {"three lines",
       [&] {
         auto l = lines_of(from_base64(prehashed));
         l.pop_back();
         return to_base64(join(l));
       },
       "1.4.0", "signature"},
      {"signature line not base64",
       [&] { return edit_line(prehashed, 1, [](std::string& l) { l[5] = '*'; }); }, "1.4.0",
       "signature"},
      {"signature line 73 bytes",
       [&] { return edit_line(prehashed, 1, edit_decoded([](std::string& r) { r.pop_back(); })); },
       "1.4.0", "signature"},
      {"unknown algorithm",
       [&] { return edit_line(prehashed, 1, edit_decoded([](std::string& r) { r[1] = 'x'; })); },
       "1.4.0", "signature"},
      {"third line not a trusted comment",
       [&] { return edit_line(prehashed, 2, [](std::string& l) { l.replace(0, 7, "TRUSTED"); }); },
       "1.4.0", "signature"},
      {"global signature 63 bytes",
       [&] { return edit_line(prehashed, 3, edit_decoded([](std::string& r) { r.pop_back(); })); },
       "1.4.0", "signature"},
  };

  for (const auto& c : cases) {
    UpdateSettings settings;
    settings.pubkey = key;
    AvailableUpdate update;
    update.version = c.announced;
    update.signature = c.signature();
    auto bytes = package;
    if (c.flip_package) bytes[1000] ^= 0x20;
    auto result = verify(settings, update, bytes);
    if (!c.error_code) {
      EXPECT_TRUE(result) << c.name << ": " << result.error().message;
    } else {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error().code, c.error_code) << c.name << ": " << result.error().message;
    }

    // The release checker's file path streams "ED" packages; it must give the same verdict.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    auto from_file = verify_file(settings, update, file);
    EXPECT_EQ(from_file.has_value(), result.has_value()) << c.name << " (file)";
    if (!from_file && !result) {
      EXPECT_EQ(from_file.error().code, result.error().code) << c.name << " (file)";
    }
  }
  std::filesystem::remove(file);

  UpdateSettings settings;
  settings.pubkey = key;
  AvailableUpdate update;
  update.signature = prehashed;
  EXPECT_EQ(verify_file(settings, update, file).error().code, "file");
}

TEST(Minisign, RefusesUnusableKeys) {
  const std::string good = keys().signer.public_key_setting();
  auto with_key_line = [&](const std::function<void(std::string&)>& edit) {
    auto lines = lines_of(from_base64(good));
    edit(lines.at(1));
    return to_base64(join(lines));
  };
  struct Case {
    const char* name;
    std::string key;
    bool valid;
  };
  const Case cases[] = {
      {"the key minisign wrote", good, true},
      {"empty (a release build without a key)", "", false},
      {"not base64", "not base64!", false},
      {"no key line", to_base64("untrusted comment: only this\n"), false},
      {"key line 41 bytes", with_key_line(edit_decoded([](std::string& r) { r.pop_back(); })),
       false},
      {"key line not base64", with_key_line([](std::string& l) { l[3] = '#'; }), false},
      {"not an Ed25519 key", with_key_line(edit_decoded([](std::string& r) { r[0] = 'X'; })),
       false},
      {"\"ED\" tag is the same key",
       with_key_line(edit_decoded([](std::string& r) { r[1] = 'D'; })), true},
  };
  for (const auto& c : cases) {
    auto key = minisign::decode_public_key(c.key);
    EXPECT_EQ(key.has_value(), c.valid) << c.name;
    if (!key) {
      EXPECT_EQ(key.error().code, "update-key") << c.name;
    }
  }
}

TEST(Minisign, ReadsTheSignedVersionField) {
  EXPECT_EQ(minisign::signed_version("timestamp:1\tfile:a\tversion:1.2.3"), "1.2.3");
  EXPECT_EQ(minisign::signed_version("version:"), "");
  EXPECT_EQ(minisign::signed_version("timestamp:1 version:1.2.3"), std::nullopt);
  EXPECT_EQ(minisign::signed_version(""), std::nullopt);
}

}  // namespace
}  // namespace orvanta::update
