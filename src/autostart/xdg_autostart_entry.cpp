#include "autostart/xdg_autostart_entry.h"

#include "base/desktop_entry.h"

namespace orvanta {
namespace {

std::string_view trim(std::string_view s) {
  const auto begin = s.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of(" \t") - begin + 1);
}

}  // namespace

std::string autostart_entry_text(std::string_view product_name, std::string_view identifier,
                                 std::string_view program,
                                 const std::vector<std::string>& arguments) {
  std::string exec = exec_argument(program);
  if (exec.front() != '"') exec = '"' + exec + '"';
  for (const auto& argument : arguments) exec += ' ' + exec_argument(argument);
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" +
         std::string(product_name) +
         "\n"
         "Exec=" +
         exec +
         "\n"
         "Icon=" +
         std::string(identifier) +
         "\n"
         "Terminal=false\n";
}

bool autostart_entry_switched_off(std::string_view text) {
  bool in_main_group = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    const auto eq = line.find('=');
    if (!in_main_group || eq == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, eq));
    const std::string_view value = trim(line.substr(eq + 1));
    if (key == "Hidden" && value == "true") return true;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") return true;
  }
  return false;
}

}  // namespace orvanta
