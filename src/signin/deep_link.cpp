/*
 * Picks a URL of one of the given schemes out of a start's arguments and tells by its host whether
 * it is a sign-in callback.
 */
#include "signin/deep_link.h"

#include "base/names.h"

#include <algorithm>

namespace orvanta {

std::optional<url::Url> find_deep_link(const std::vector<std::string>& args,
                                       const std::vector<std::string>& schemes) {
  // args[0] is the program path; an extra argument beside the URL makes the start no deep link.
  if (args.size() != 2) return std::nullopt;
  auto parsed = url::Url::parse(args[1]);
  if (!parsed || std::ranges::find(schemes, parsed->scheme()) == schemes.end()) return std::nullopt;
  return parsed;
}

bool is_sign_in_callback(const url::Url& link) {
  return link.scheme() == names::deep_link_scheme && link.hostname() == sign_in_callback_host;
}

}  // namespace orvanta
