#include "base/log.h"

#include <atomic>
#include <mutex>

namespace orvanta {
namespace {

using namespace std::chrono_literals;

// What every address that cannot be read is written as when it has not even a scheme.
constexpr std::string_view unreadable_address = "[address]";

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool is_scheme(std::string_view s) {
  if (s.empty() || !is_alpha(s[0])) return false;
  for (char c : s) {
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if ((a[i] | 0x20) != b[i]) return false;
  }
  return true;
}

// The schemes a browser reads "scheme:" plus slashes or backslashes after as an authority.
bool is_special(std::string_view scheme) {
  for (std::string_view special : {"http", "https", "ws", "wss", "ftp"}) {
    if (same_letters(scheme, special)) return true;
  }
  return false;
}

// RFC 3986's characters for a path segment, a host name and user information (unreserved,
// sub-delimiters, ':' and '@' where allowed), and text beyond ASCII, which addresses typed by
// people carry. Percent signs must start an escape.
bool valid_text(std::string_view s, std::string_view extra) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '%') {
      if (i + 2 >= s.size() || !is_hex(s[i + 1]) || !is_hex(s[i + 2])) return false;
      i += 2;
      continue;
    }
    const bool ok =
        c >= 0x80 || is_alpha(static_cast<char>(c)) || is_digit(static_cast<char>(c)) ||
        std::string_view("-._~!$&'()*+,;=").find(static_cast<char>(c)) != std::string_view::npos ||
        extra.find(static_cast<char>(c)) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

// host [":" port], after the user information is gone.
bool valid_host_and_port(std::string_view authority, bool host_required) {
  std::string_view port;
  std::string_view host = authority;
  if (host.starts_with('[')) {
    const auto close = host.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view inside = host.substr(1, close - 1);
    for (char c : inside) {
      if (!is_hex(c) && c != ':' && c != '.' && c != 'v' && c != 'V') return false;
    }
    const std::string_view after = host.substr(close + 1);
    if (!after.empty() && !after.starts_with(':')) return false;
    if (!after.empty()) port = after.substr(1);
  } else if (const auto colon = host.rfind(':'); colon != std::string_view::npos) {
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
    if (host.empty() || !valid_text(host, "")) return false;
  } else if (!valid_text(host, "")) {
    return false;
  }
  if (host_required && host.empty()) return false;
  if (port.size() > 5) return false;
  for (char c : port) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// One word of a message that starts "scheme:": an address keeps its scheme, host and path, and
// one that does not read as an address at all (a cut, a stray space or backslash, a port that
// is no number) keeps its scheme alone, since where its secrets end cannot be told.
std::string scrubbed_address(std::string_view scheme, std::string_view rest) {
  std::string out(scheme);
  out += ':';
  // A drive letter: a Windows path, not an address.
  if (scheme.size() == 1 && (rest.starts_with('\\') || rest.starts_with('/'))) {
    out += rest.substr(0, rest.find_first_of("?#"));
    if (rest.find_first_of("?#") != std::string_view::npos) out += "?\u2026";
    return out;
  }
  const auto query = rest.find_first_of("?#");
  const std::string_view before_query = rest.substr(0, query);
  std::string_view path = before_query;
  if (before_query.starts_with("//")) {
    const std::string_view after_slashes = before_query.substr(2);
    const auto authority_end = std::min(after_slashes.find('/'), after_slashes.size());
    std::string_view authority = after_slashes.substr(0, authority_end);
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
      if (!valid_text(authority.substr(0, at), ":@")) return out;
      authority.remove_prefix(at + 1);
    }
    if (!valid_host_and_port(authority, is_special(scheme))) return out;
    out += "//";
    out += authority;
    path = after_slashes.substr(authority_end);
  } else if (is_special(scheme) && !before_query.empty()) {
    // "https:/host" and "https:\\user@host" are read with an authority by browsers.
    return out;
  }
  if (!valid_text(path, ":@/")) return std::string(scheme) + ':';
  out += path;
  if (query != std::string_view::npos) out += "?\u2026";
  return out;
}

std::string scrubbed(std::string_view word) {
  // Sentence punctuation after an address is not part of it.
  std::size_t end = word.size();
  while (end > 0 && std::string_view(".,;:!").find(word[end - 1]) != std::string_view::npos) --end;
  const std::string_view trailing = word.substr(end);
  const std::string_view body = word.substr(0, end);

  const auto colon = body.find(':');
  if (colon != std::string_view::npos && is_scheme(body.substr(0, colon))) {
    return scrubbed_address(body.substr(0, colon), body.substr(colon + 1)) + std::string(trailing);
  }
  // Something that looks like an address but has no scheme to keep.
  if (body.find("://") != std::string_view::npos || body.starts_with("//")) {
    return std::string(unreadable_address) + std::string(trailing);
  }
  return std::string(word);
}

// The installed log and the line last written, whose repetitions are counted rather than
// written: a failing call in a loop (a session bus that is gone) would otherwise fill the
// journal with one line thousands of times a second.
struct Installed {
  std::mutex mutex;
  Log* log = nullptr;
  LogTime now;
  bool has_last = false;
  LogLevel level = LogLevel::debug;
  std::string component;
  std::string text;
  std::chrono::steady_clock::time_point written_at;
  unsigned long repeats = 0;  // identical lines since written_at, not written

  void write_repeats(unsigned long count) {
    log->write(level, component, text + " (repeated " + std::to_string(count) + " times)");
  }
};

Installed& installed() {
  static Installed state;
  return state;
}
std::atomic<bool> any_installed{false};

void write(LogLevel level, std::string_view component, std::string_view text) {
  if (!any_installed.load(std::memory_order_acquire)) return;
  const std::string clean = without_secrets(text);
  Installed& s = installed();
  std::lock_guard lock(s.mutex);
  if (!s.log) return;
  const auto now = s.now ? s.now() : std::chrono::steady_clock::now();
  const bool same = s.has_last && s.level == level && s.component == component && s.text == clean;
  if (same && now - s.written_at < 1s) {
    ++s.repeats;
    return;
  }
  if (same) {
    // The count so far and this one, at most once a second for as long as it goes on.
    if (s.repeats > 0) {
      s.write_repeats(s.repeats + 1);
    } else {
      s.log->write(level, component, clean);
    }
  } else {
    if (s.repeats > 0) s.write_repeats(s.repeats);
    s.log->write(level, component, clean);
    s.has_last = true;
    s.level = level;
    s.component = std::string(component);
    s.text = clean;
  }
  s.written_at = now;
  s.repeats = 0;
}

}  // namespace

void install_log(Log* log, LogTime now) {
  Installed& s = installed();
  std::lock_guard lock(s.mutex);
  // Repetitions still counted belong to the log they were meant for.
  if (s.log && s.repeats > 0) s.write_repeats(s.repeats);
  s.log = log;
  s.now = std::move(now);
  s.has_last = false;
  s.repeats = 0;
  any_installed.store(log != nullptr, std::memory_order_release);
}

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
