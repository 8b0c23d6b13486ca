// orvanta-release: the publisher's view of an update, through the very functions the app's
// update task calls (decide/check, download, verify; verify_file for a package on disk, which
// shares the decoding, key check, cryptography and version rule), so a manifest or package
// that passes here is one the app accepts.
//
//   orvanta-release check --manifest FILE|URL [--manifest URL ...] --current VERSION
//                         [--target windows|linux] [--package FILE] [--download]
//                         [--pubkey B64] [--stall-timeout SECONDS] [--max-package-bytes N]
//   orvanta-release verify --pubkey B64 --signature B64 --version V FILE
//
// check prints "update <version> <target-key>" ("any" for a manifest without platforms) or
// "no update" as its first line and exits 0; errors go to standard error with exit 1.
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "build_config.h"
#include "shells/linux/http_client_curl.h"
#include "update/semver.h"
#include "update/updater.h"

namespace {

using namespace orvanta;
using namespace orvanta::update;

constexpr std::string_view usage_text =
    "usage:\n"
    "  orvanta-release check --manifest FILE|URL [--manifest URL ...] --current VERSION\n"
    "                        [--target windows|linux] [--package FILE] [--download]\n"
    "                        [--pubkey B64] [--stall-timeout SECONDS] [--max-package-bytes N]\n"
    "  orvanta-release verify --pubkey B64 --signature B64 --version V FILE\n";

int usage(std::string_view problem) {
  std::cerr << "orvanta-release: " << problem << "\n" << usage_text;
  return 2;
}

int failed(const Error& error) {
  std::cerr << "orvanta-release: " << error.message << " [" << error.code << "]\n";
  return 1;
}

// A manifest file, held to the same size cap as a manifest fetched over HTTP.
Result<std::string> read_manifest_file(const std::string& path, std::uint64_t cap) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return fail("file", "cannot open " + path);
  std::string text(static_cast<std::size_t>(cap) + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (file.bad()) return fail("file", "cannot read " + path);
  if (static_cast<std::uint64_t>(file.gcount()) > cap)
    return fail("too-large", path + " is larger than " + std::to_string(cap) + " bytes");
  text.resize(static_cast<std::size_t>(file.gcount()));
  return text;
}

struct Arguments {
  std::multimap<std::string, std::string> options;  // "--name" -> value ("" for flags)
  std::vector<std::string> files;
};

// Options take one value except the flags listed; anything else not starting "--" is a file.
std::optional<Arguments> parse_arguments(int argc, char** argv,
                                         std::initializer_list<std::string_view> flags) {
  Arguments args;
  for (int i = 2; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!arg.starts_with("--")) {
      args.files.emplace_back(arg);
    } else if (std::find(flags.begin(), flags.end(), arg) != flags.end()) {
      args.options.emplace(arg, "");
    } else if (i + 1 < argc) {
      args.options.emplace(arg, argv[++i]);
    } else {
      return std::nullopt;
    }
  }
  return args;
}

std::optional<std::string> option(const Arguments& args, const std::string& name) {
  auto it = args.options.find(name);
  return it == args.options.end() ? std::nullopt : std::optional(it->second);
}

int run_check(const Arguments& args) {
  static const std::vector<std::string> known = {
      "--manifest", "--current", "--target",        "--package",
      "--download", "--pubkey",  "--stall-timeout", "--max-package-bytes"};
  for (const auto& [name, value] : args.options)
    if (std::find(known.begin(), known.end(), name) == known.end())
      return usage("unknown option " + name);
  if (!args.files.empty()) return usage("unexpected argument " + args.files.front());
  auto current = option(args, "--current");
  if (!current) return usage("--current is required");
  std::vector<std::string> manifests;
  for (auto [it, end] = args.options.equal_range("--manifest"); it != end; ++it)
    manifests.push_back(it->second);
  if (manifests.empty()) return usage("--manifest is required");

  UpdateSettings settings;
  settings.current_version = *current;
  settings.pubkey = option(args, "--pubkey").value_or(std::string(build::update_pubkey));
  settings.target = this_build_target();
  if (auto target = option(args, "--target")) {
    if (*target == "windows")
      settings.target = target_for(TargetOs::windows);
    else if (*target == "linux")
      settings.target = target_for(TargetOs::linux);
    else
      return usage("--target must be windows or linux");
  }
  if (auto stall = option(args, "--stall-timeout")) {
    unsigned seconds = 0;
    auto [end, ec] = std::from_chars(stall->data(), stall->data() + stall->size(), seconds);
    if (ec != std::errc() || end != stall->data() + stall->size() || seconds == 0)
      return usage("--stall-timeout takes a whole number of seconds");
    settings.stall_timeout = std::chrono::seconds(seconds);
  }
  if (auto cap = option(args, "--max-package-bytes")) {
    std::uint64_t bytes = 0;
    auto [end, ec] = std::from_chars(cap->data(), cap->data() + cap->size(), bytes);
    if (ec != std::errc() || end != cap->data() + cap->size() || bytes == 0)
      return usage("--max-package-bytes takes a whole number of bytes");
    settings.max_package_bytes = bytes;
  }

  auto http = linux_shell::make_http_client();
  CheckResult result;
  bool from_file = manifests.size() == 1 && manifests.front().find("://") == std::string::npos;
  if (from_file) {
    auto body = read_manifest_file(manifests.front(), settings.max_manifest_bytes);
    if (!body) return failed(body.error());
    result = decide(settings, *body);
  } else {
    settings.endpoints = manifests;
    result = check(settings, *http);
  }
  if (!result) return failed(result.error());
  if (!*result) {
    std::cout << "no update\n";
    return 0;
  }
  const AvailableUpdate& update = **result;
  std::cout << "update " << update.version << ' '
            << (update.target_key.empty() ? "any" : update.target_key) << "\nurl " << update.url
            << "\n";

  if (auto package = option(args, "--package")) {
    if (auto verified = verify_file(settings, update, *package); !verified)
      return failed(verified.error());
    std::cout << "verified " << *package << "\n";
  }
  if (option(args, "--download")) {
    // The package streams into a private file below the temporary folder, removed at the end.
    std::error_code error;
    auto temp = std::filesystem::temp_directory_path(error);
    if (error) temp = "/tmp";
    auto package = download(settings, update, *http, temp / "orvanta-release");
    if (!package) return failed(package.error());
    std::cout << "downloaded " << package->size() << " bytes, verified\n";
  }
  return 0;
}

int run_verify(const Arguments& args) {
  for (const auto& [name, value] : args.options)
    if (name != "--pubkey" && name != "--signature" && name != "--version")
      return usage("unknown option " + name);
  auto pubkey = option(args, "--pubkey"), signature = option(args, "--signature"),
       version = option(args, "--version");
  if (!pubkey || !signature || !version || args.files.size() != 1)
    return usage("verify needs --pubkey, --signature, --version and one FILE");

  UpdateSettings settings;
  settings.pubkey = *pubkey;
  AvailableUpdate update;
  // The app compares against the announced version in canonical form; so does this.
  auto parsed = Version::parse_tagged(*version);
  update.version = parsed ? parsed->to_string() : *version;
  update.signature = *signature;
  if (auto verified = verify_file(settings, update, args.files.front()); !verified)
    return failed(verified.error());
  std::cout << "verified\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage("no command");
  std::string_view command = argv[1];
  auto args = parse_arguments(argc, argv, {"--download"});
  if (!args) return usage("an option is missing its value");
  if (command == "check") return run_check(*args);
  if (command == "verify") return run_verify(*args);
  return usage("unknown command " + std::string(command));
}
