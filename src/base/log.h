// The core's log. The shell's Log is installed once at the start, before any thread of ours
// runs, and removed at the end; until then, and in tests that install none, nothing is written.
//
// Nothing logged may carry a secret: no verifier, code, cookie or token. Every text passes
// through without_secrets(), which keeps an address's origin and path and drops its query,
// fragment and user information, where sign-in codes and verifiers travel.
//
// A line that comes again, the same, within a second of being written is counted instead and
// written once with its count ("... (repeated 41 times)") when another line comes, when the
// second is over, or when the log is removed.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "ports/error.h"
#include "ports/log.h"

namespace orvanta {

// Where the log reads the time for counting repeated lines: the steady clock unless a test
// gives its own.
using LogTime = std::function<std::chrono::steady_clock::time_point()>;

void install_log(Log* log, LogTime now = {});

void log_milestone(std::string_view component, std::string_view text);
// "<what>: <code>: <message>", at failure level.
void log_failure(std::string_view component, std::string_view what, const Error& error);

// For results nobody else looks at: a failure is logged, and whether it succeeded returned.
template <class T>
bool logged(std::string_view component, std::string_view what,
            const std::expected<T, Error>& result) {
  if (!result) log_failure(component, what, result.error());
  return result.has_value();
}

// `text` with every address cut to its origin and path: "https://host/p?code=1#x" becomes
// "https://host/p?…", and "user:pass@" is dropped. It fails closed: an address it cannot read
// (cut short, broken by a stray character, a port that is no number) keeps its scheme alone,
// "https:", and one without even a scheme ("//host/x", "1http://...") becomes "[address]".
std::string without_secrets(std::string_view text);

// Installs `log` for the life of this object.
class InstalledLog {
 public:
  explicit InstalledLog(Log& log, LogTime now = {}) { install_log(&log, std::move(now)); }
  ~InstalledLog() { install_log(nullptr); }
  InstalledLog(const InstalledLog&) = delete;
  InstalledLog& operator=(const InstalledLog&) = delete;
};

}  // namespace orvanta
