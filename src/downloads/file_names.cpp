#include "downloads/file_names.h"

#include "base/file_name_rules.h"
#include "base/text.h"
#include "url/url.h"

namespace orvanta {
namespace {

// The numbered names stop being tried here: no folder holds that many files of one name, and a
// search must end somewhere.
constexpr unsigned search_limit = 1'000'000;

// Decodes one character at `i`; answers it and advances `i`. The text is valid UTF-8 here, so
// the policy only says what a broken byte would be: one replaced character.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto c = decode_utf8(s, i, IllFormed::replace);
  i += c->length;
  return c->code_point;
}

std::string apply_windows_rules(std::string name) {
  while (!name.empty() && windows_drops_at_end(name.back())) name.pop_back();
  if (is_windows_device_name(name)) name.insert(0, "_");
  return name;
}

// How many units the code point at `i` (valid UTF-8) takes; advances `i` past it.
std::size_t next_units(std::string_view text, std::size_t& i, NameRules rules) {
  const std::size_t start = i;
  const char32_t c = next_code_point(text, i);
  if (rules == NameRules::common) return i - start;
  return c >= 0x10000 ? 2 : 1;  // a surrogate pair
}

// The first code points of `text` (valid UTF-8) that take at most `limit` units.
std::string_view first_units(std::string_view text, std::size_t limit, NameRules rules) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    units += next_units(text, i, rules);
    if (units > limit) return text.substr(0, start);
  }
  return text;
}

// Where the extension starts (its dot), the way numbered_name splits a name; npos for none.
std::size_t extension_start(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot == 0 ? std::string_view::npos : dot;
}

std::string fit_name(std::string name, NameRules rules) {
  if (name_units(name, rules) <= longest_file_name) return name;
  const auto dot = extension_start(name);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view{} : std::string_view(name).substr(dot);
  const std::size_t extension_units = name_units(extension, rules);
  std::string fitted;
  if (!extension.empty() && extension_units < longest_file_name) {
    fitted = first_units(std::string_view(name).substr(0, dot), longest_file_name - extension_units,
                         rules);
    fitted += extension;
  } else {
    fitted = first_units(name, longest_file_name, rules);
  }
  // A cut may leave a dot or space at the end, which Windows would drop from the name.
  return rules == NameRules::windows ? apply_windows_rules(std::move(fitted)) : fitted;
}

}  // namespace

std::size_t name_units(std::string_view name, NameRules rules) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < name.size();) units += next_units(name, i, rules);
  return units;
}

std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::optional<std::string> utf8_from_path(const std::filesystem::path& path) {
  try {
    const std::u8string raw = path.u8string();
    std::string text(reinterpret_cast<const char*>(raw.data()), raw.size());
    if (!is_valid_utf8(text)) return std::nullopt;
    return text;
  } catch (...) {
    // A Windows name with an unpaired surrogate has no UTF-8 form.
    return std::nullopt;
  }
}

std::string candidate_name(const std::filesystem::path& proposed, std::string_view url) {
  if (auto name = utf8_from_path(proposed.filename())) {
    // "." and ".." name a folder, never a file to write.
    if (!name->empty() && *name != "." && *name != "..") return *name;
  }
  auto parsed = url::Url::parse(url);
  if (parsed && !parsed->has_opaque_path()) {
    const std::string path = parsed->pathname();
    if (!path.empty()) return to_valid_utf8(path.substr(path.rfind('/') + 1));
  }
  return std::string(fallback_file_name);
}

std::string clean_file_name(std::string_view name, NameRules rules) {
  const std::string valid = to_valid_utf8(name);
  std::string cleaned;
  cleaned.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size();) {
    const std::size_t start = i;
    if (is_forbidden_in_file_name(next_code_point(valid, i))) {
      cleaned += '_';
    } else {
      cleaned.append(valid, start, i - start);
    }
  }
  if (rules == NameRules::windows) cleaned = apply_windows_rules(std::move(cleaned));
  cleaned = fit_name(std::move(cleaned), rules);
  // Leading and trailing white space stay: only a name with nothing else is replaced.
  if (trim_unicode_whitespace(cleaned).empty()) return std::string(fallback_file_name);
  return cleaned;
}

std::string numbered_name(std::string_view name, unsigned n) {
  std::string_view stem = name;
  std::string_view extension;
  bool has_extension = false;
  if (name == "." || name == "..") {
    stem = fallback_file_name;
  } else if (auto dot = extension_start(name); dot != std::string_view::npos) {
    stem = name.substr(0, dot);
    extension = name.substr(dot + 1);
    has_extension = true;
  }
  std::string numbered(stem);
  numbered += " (" + std::to_string(n) + ")";
  if (has_extension) {
    numbered += '.';
    numbered += extension;
  }
  return numbered;
}

std::optional<std::filesystem::path> free_destination(
    const std::filesystem::path& folder, std::string_view name,
    const std::function<bool(const std::filesystem::path&)>& taken) {
  auto plain = folder / path_from_utf8(name);
  if (!taken(plain)) return plain;
  for (unsigned n = 1; n <= search_limit; ++n) {
    auto numbered = folder / path_from_utf8(numbered_name(name, n));
    if (!taken(numbered)) return numbered;
  }
  return std::nullopt;
}

}  // namespace orvanta
