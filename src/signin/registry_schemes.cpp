/*
 * Builds the registry values that make an executable the handler of a URL scheme and writes them
 * through the Registry port. The executable's path first goes through registration_path, which
 * drops the long-path prefix only if the rest passes accepted_without_prefix. The values are
 * computed in full before the first write, so the loop in register_scheme only has to stop on an
 * error.
 */
#include "signin/registry_schemes.h"

#include "base/file_name_rules.h"
#include "base/names.h"
#include "base/text.h"

namespace orvanta {
namespace {

constexpr std::u16string_view long_path_prefix = u"\\\\?\\";
constexpr std::size_t max_path_units = 260;
constexpr std::size_t max_component_units = 255;

bool is_ascii_letter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

bool is_plain_component(std::u16string_view component) {
  return component.size() <= max_component_units && is_plain_windows_name(utf16_to_utf8(component));
}

// "C:\dir\file.exe" that Windows takes as it is, without the long-path prefix.
bool accepted_without_prefix(std::u16string_view rest, std::size_t total_units) {
  // total_units includes the four units of the prefix, so at most 256 may follow it.
  if (total_units > max_path_units) return false;
  // Needs a drive, a colon, a backslash and at least one more unit; "UNC\server\share" fails at
  // the colon and so keeps its prefix.
  if (rest.size() < 4 || !is_ascii_letter(rest[0]) || rest[1] != u':' || rest[2] != u'\\') {
    return false;
  }
  std::u16string_view components = rest.substr(3);
  while (true) {
    const auto slash = components.find(u'\\');
    // With no backslash left, slash is npos and substr takes the whole last component.
    if (!is_plain_component(components.substr(0, slash))) return false;
    if (slash == std::u16string_view::npos) return true;
    components.remove_prefix(slash + 1);
  }
}

RegistryValue text(std::string_view utf8) { return registry_string(utf8_to_utf16(utf8)); }

}  // namespace

std::string registration_path(std::string_view reported) {
  const std::u16string units = utf8_to_utf16(reported);
  const std::u16string_view all(units);
  if (!all.starts_with(long_path_prefix)) return std::string(reported);
  if (!accepted_without_prefix(all.substr(long_path_prefix.size()), all.size())) {
    return std::string(reported);
  }
  return std::string(reported.substr(long_path_prefix.size()));  // the prefix is ASCII
}

std::vector<RegistryWrite> scheme_registration(std::string_view scheme, std::string_view identifier,
                                               std::string_view executable) {
  const std::string key = std::string(names::classes_key) + "\\" + std::string(scheme);
  const std::string path = registration_path(executable);
  // Windows recognises a URL scheme by the presence of "URL Protocol", so its empty value matters.
  // The quotes around the path and %1 keep each a single argument even with spaces, which
  // find_deep_link relies on.
  return {
      {key, "", text("URL:" + std::string(identifier) + " protocol")},
      {key, "URL Protocol", text("")},
      {key + "\\DefaultIcon", "", text(path + ",0")},
      {key + "\\shell\\open\\command", "", text("\"" + path + "\" \"%1\"")},
  };
}

Status RegistrySchemeRegistry::register_scheme(const std::string& scheme) {
  if (executable_.empty()) return fail("scheme", "the program path is not known");
  for (const auto& write : scheme_registration(scheme, identifier_, executable_)) {
    if (auto done = registry_.set_value(RegistryHive::current_user, write.key, write.name,
                                        write.value, Registry::Create::key_if_missing);
        !done) {
      // Values written before the failure stay; another call writes them all again.
      return done;
    }
  }
  return {};
}

}  // namespace orvanta
