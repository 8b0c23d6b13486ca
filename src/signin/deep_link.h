// Deep links: recognising a URL of our scheme among a start's arguments, notifying whoever
// subscribed, and picking the sign-in callbacks out of a notification.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"

namespace orvanta {

inline constexpr std::string_view sign_in_callback_host = "auth";

// A deep link is exactly one argument after the program path that parses as an absolute URL
// of one of `schemes` (compared after parsing, so letter case does not matter).
std::optional<url::Url> find_deep_link(const std::vector<std::string>& args,
                                       const std::vector<std::string>& schemes);

// The sign-in callbacks in a URL notification payload (a JSON array of absolute URLs): those of
// our scheme whose host is exactly "auth". A malformed payload yields nothing at all.
std::vector<url::Url> sign_in_callbacks(std::string_view payload);

// The deep-link intake: examines argument lists and tells its subscribers, synchronously, of
// each deep link it accepts, with a JSON array holding the URL as payload. A process examines
// its own arguments before anyone has subscribed, so a deep link on a cold start is recognised
// and acts on nothing.
class DeepLinkIntake {
 public:
  using Handler = std::function<void(std::string_view payload)>;
  explicit DeepLinkIntake(std::vector<std::string> schemes) : schemes_(std::move(schemes)) {}

  void examine(const std::vector<std::string>& args);
  void subscribe(Handler handler) { handlers_.push_back(std::move(handler)); }
  // The last URL accepted; kept for completeness, nothing acts on it.
  const std::optional<url::Url>& current_url() const { return current_; }

 private:
  std::vector<std::string> schemes_;
  std::vector<Handler> handlers_;
  std::optional<url::Url> current_;
};

}  // namespace orvanta
