/*
 * Composes and recognises the desktop entry of a URL-scheme handler and edits the text of a
 * mimeapps.list. is_scheme_handler_entry builds its expected text with scheme_handler_entry, so a
 * change to that layout also changes which existing entries are recognised. Both the recogniser
 * and with_default_handler work on the views from lines_of, and nothing here touches a file.
 */
#include "signin/xdg_schemes.h"

#include <vector>

#include "base/desktop_entry.h"

namespace orvanta {
namespace {

constexpr std::string_view defaults_group = "[Default Applications]";

std::string_view trim(std::string_view s) {
  const auto begin = s.find_first_not_of(" \t");
  // A blank string has no first character to keep, and substr at npos would throw.
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of(" \t") - begin + 1);
}

// The views point into `text`, which must outlive them. A final newline adds no empty line: "a\nb"
// and "a\nb\n" both give two.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool has_key(std::string_view line, std::string_view key) {
  const auto eq = line.find('=');
  return eq != std::string_view::npos && trim(line.substr(0, eq)) == key;
}

}  // namespace

std::string scheme_handler_id(std::string_view identifier) {
  return std::string(identifier) + ".url-handler.desktop";
}

std::string scheme_handler_entry(const SchemeHandler& handler) {
  // %u: the desktop hands the URL over as the single argument after the program path.
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" +
         handler.name +
         "\n"
         "Exec=" +
         exec_argument(handler.program) +
         " %u\n"
         "Icon=" +
         handler.identifier +
         "\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "StartupNotify=true\n"
         "StartupWMClass=" +
         handler.identifier +
         "\n"
         "MimeType=x-scheme-handler/" +
         handler.scheme + ";\n";
}

bool is_scheme_handler_entry(std::string_view text, const SchemeHandler& handler) {
  // Compared line by line with each layout we have written, for a stand-in program: only the
  // Exec line may differ, and it must still be a program followed by the URL.
  const auto have = lines_of(text);
  auto matches = [&](const std::string& expected) {
    const auto want = lines_of(expected);
    // lines_of gives the same lines with or without a final newline, so that newline is checked on
    // the text itself.
    if (want.size() != have.size() || !text.ends_with('\n')) return false;
    for (std::size_t i = 0; i < want.size(); ++i) {
      if (want[i].starts_with("Exec=")) {
        // "Exec=" and " %u" take 8 characters together, so a longer line has at least one
        // character for the program.
        if (!have[i].starts_with("Exec=") || !have[i].ends_with(" %u") || have[i].size() <= 8) {
          return false;
        }
      } else if (have[i] != want[i]) {
        return false;
      }
    }
    return true;
  };
  // The first builds wrote a shorter entry.
  const std::string earliest = "[Desktop Entry]\nType=Application\nName=" + handler.name +
                               "\nExec=/ %u\nNoDisplay=true\nMimeType=x-scheme-handler/" +
                               handler.scheme + ";\n";
  return matches(earliest) ||
         matches(scheme_handler_entry({handler.name, "/", handler.identifier, handler.scheme}));
}

std::string with_default_handler(std::string_view mimeapps, std::string_view mime_type,
                                 std::string_view desktop_id) {
  const std::string entry = std::string(mime_type) + "=" + std::string(desktop_id);
  std::string out;
  bool in_defaults = false;
  bool seen_group = false;
  bool written = false;
  // One pass copies the lines and puts the new entry directly under the first defaults header. A
  // later header of the same group is copied as it is, but entries for this type under it are
  // dropped too, so the type ends up with one value. Lines of other groups pass through even when
  // they have the same key.
  for (std::string_view line : lines_of(mimeapps)) {
    const std::string_view text = trim(line);
    if (text.starts_with('[')) {
      in_defaults = text == defaults_group;
      if (in_defaults && !written) {
        out.append(line).push_back('\n');
        out.append(entry).push_back('\n');
        seen_group = written = true;
        continue;
      }
    } else if (in_defaults && has_key(text, mime_type)) {
      continue;  // replaced by the line written under the group header
    }
    // Copies the untrimmed line, so its spacing survives; a last line without a newline gains one.
    out.append(line).push_back('\n');
  }
  // No defaults group was met, so one is added at the end, set off by a blank line unless the
  // output is empty or already ends with one. An empty file becomes just the header and the entry.
  if (!seen_group) {
    if (!out.empty() && !out.ends_with("\n\n")) out.push_back('\n');
    out.append(defaults_group).push_back('\n');
    out.append(entry).push_back('\n');
  }
  return out;
}

}  // namespace orvanta
