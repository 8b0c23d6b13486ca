/*
 * Finds one folder setting in shell-style assignments without running a shell. user_dir_from cuts
 * the text into lines and passes each to value_of, which matches the key, has unquote undo the
 * quoting and expands a leading $HOME. A line that fails at any step yields nothing and leaves an
 * earlier result standing.
 */
#include "base/xdg_user_dirs.h"

#include <string>

namespace orvanta {
namespace {

void skip_blanks(std::string_view& s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
}

// The text of a double-quoted shell word, with the escapes a shell undoes inside double quotes;
// nothing when the quotes do not close.
std::optional<std::string> unquote(std::string_view s) {
  if (s.empty() || s.front() != '"') return std::nullopt;
  std::string out;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    // Whatever follows the closing quote is ignored.
    if (c == '"') return out;
    // A backslash before any other character is kept, so "a\b" stays three characters.
    if (c == '\\' && i + 1 < s.size() &&
        std::string_view("$`\"\\").find(s[i + 1]) != std::string_view::npos) {
      out += s[++i];
    } else {
      out += c;
    }
  }
  return std::nullopt;
}

// "…/Downloads/" and "…/Downloads" are the same folder.
std::string without_final_slashes(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::optional<std::string> value_of(std::string_view line, std::string_view key,
                                    std::string_view home) {
  skip_blanks(line);
  if (!line.starts_with(key)) return std::nullopt;
  line.remove_prefix(key.size());
  skip_blanks(line);
  // Also turns away longer names: with key XDG_DOWNLOAD_DIR, a line for XDG_DOWNLOAD_DIR2 still
  // has "2" in front here.
  if (line.empty() || line.front() != '=') return std::nullopt;
  line.remove_prefix(1);
  skip_blanks(line);
  auto value = unquote(line);
  if (!value) return std::nullopt;
  std::string_view rest = *value;
  // $HOME must be a whole path component; "$HOMEwork" falls through and, lacking a leading slash,
  // is skipped.
  if (rest.starts_with("$HOME") && (rest.size() == 5 || rest[5] == '/')) {
    rest.remove_prefix(5);
    while (rest.starts_with('/')) rest.remove_prefix(1);
    std::string folder = without_final_slashes(std::string(home));
    if (!rest.empty()) {
      // A home of "/" keeps its slash, so "$HOME/Music" becomes "/Music" and not "//Music".
      if (!folder.ends_with('/')) folder += '/';
      folder += rest;
    }
    return without_final_slashes(std::move(folder));
  }
  if (rest.starts_with('/')) return without_final_slashes(std::string(rest));
  return std::nullopt;
}

}  // namespace

std::optional<std::string> user_dir_from(std::string_view text, std::string_view key,
                                         std::string_view home) {
  std::optional<std::string> found;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a newline is still read; the emptied view then ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (auto folder = value_of(line, key, home)) found = std::move(folder);
  }
  return found;
}

}  // namespace orvanta
