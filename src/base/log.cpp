#include "base/log.h"

#include <atomic>

namespace orvanta {
namespace {

std::atomic<Log*> installed{nullptr};

void write(LogLevel level, std::string_view component, std::string_view text) {
  if (Log* log = installed.load(std::memory_order_acquire)) {
    log->write(level, component, without_secrets(text));
  }
}

bool is_scheme(std::string_view s) {
  if (s.empty() || !((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z'))) return false;
  for (char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '+' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// One word of a message: an address keeps its scheme, host and path.
std::string scrubbed(std::string_view word) {
  const auto colon = word.find(':');
  if (colon == std::string_view::npos || !is_scheme(word.substr(0, colon))) return std::string(word);
  std::string out(word.substr(0, colon + 1));
  std::string_view rest = word.substr(colon + 1);
  if (rest.starts_with("//")) {
    const auto authority_end = std::min(rest.find_first_of("/?#", 2), rest.size());
    std::string_view authority = rest.substr(2, authority_end - 2);
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
      authority.remove_prefix(at + 1);
    }
    out += "//";
    out += authority;
    rest.remove_prefix(authority_end);
  }
  const auto cut = rest.find_first_of("?#");
  out += rest.substr(0, cut);
  if (cut != std::string_view::npos) out += "?\u2026";
  return out;
}

}  // namespace

void install_log(Log* log) { installed.store(log, std::memory_order_release); }

void log_milestone(std::string_view component, std::string_view text) {
  write(LogLevel::milestone, component, text);
}

void log_failure(std::string_view component, std::string_view what, const Error& error) {
  std::string text(what);
  text += ": ";
  text += error.code;
  if (!error.message.empty()) {
    text += ": ";
    text += error.message;
  }
  write(LogLevel::failure, component, text);
}

std::string without_secrets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto end = text.find_first_of(" \t\r\n\"'<>()", i);
    if (end == std::string_view::npos) end = text.size();
    if (end == i) {
      out += text[i++];
      continue;
    }
    out += scrubbed(text.substr(i, end - i));
    i = end;
  }
  return out;
}

}  // namespace orvanta
