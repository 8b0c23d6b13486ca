/*
 * Answers at once whether an address may load or get a window, and returns any follow-up work as a
 * LinkDecision; nothing is opened or navigated here. Navigations and new windows each run through
 * an ordered list of checks in which the first match wins. What no check keeps ends in
 * open_if_external, which hands on the listed schemes and drops the rest. The checks only read the
 * origins fixed at construction, so they can be called in any order.
 */
#include "links/link_policy.h"

#include <array>

#include "base/app_origin.h"
#include "links/public_suffix.h"

namespace orvanta {
namespace {

constexpr std::array<std::string_view, 5> external_schemes{"http", "https", "mailto", "tel",
                                                           "whatsapp"};

// The default decision is "nothing", so an address with an unlisted scheme, such as "file", is
// refused and goes nowhere else.
LinkDecision open_if_external(const url::Url& address) {
  if (!is_external_scheme(address)) return {};
  return {LinkDecision::Then::open_externally, address.href()};
}

}  // namespace

bool is_external_scheme(const url::Url& address) {
  for (auto scheme : external_schemes) {
    if (address.scheme() == scheme) return true;
  }
  return false;
}

bool LinkPolicy::is_accounts_host(const url::Url& address) const {
  if (address.scheme() != "https") return false;
  // The prefix alone would let anyone's "accounts.google.example.net" load in the window, where
  // no address bar shows whose page it is: what follows it must be a public suffix, so that
  // only the identity provider can have registered the name.
  const std::string host = address.hostname();
  if (host.starts_with(google_accounts_host_prefix) &&
      is_icann_public_suffix(std::string_view(host).substr(google_accounts_host_prefix.size()))) {
    return true;
  }
  return accounts_stand_in_ && address.same_origin(*accounts_stand_in_);
}

bool LinkPolicy::is_google_sign_in(const url::Url& address) const {
  if (!is_accounts_host(address)) return false;
  auto query = address.query();
  if (!query) return false;
  for (const auto& [key, value] : url::parse_form(*query)) {
    // One matching "redirect_uri" is enough, even among several. The callback path must end the
    // value, so one with anything after it does not count.
    if (key == "redirect_uri" && value.ends_with(google_callback_suffix)) return true;
  }
  return false;
}

NavigationOutcome LinkPolicy::on_navigation(std::string_view text) const {
  using enum NavigationAction;
  auto address = url::Url::parse(text);
  if (!address) return {cancel, {}};
  if (is_app_origin(*address) || address->same_origin(origin_)) return {proceed, {}};
  const auto scheme = address->scheme();
  if (scheme == "data" || scheme == "blob" || scheme == "about") return {proceed, {}};
  if (is_accounts_host(*address)) {
    // The sign-in page is not loaded in the window: the navigation is cancelled and the caller is
    // told to begin the sign-in, without an address. Other pages of the accounts host load as
    // usual.
    if (is_google_sign_in(*address)) return {cancel, {LinkDecision::Then::begin_sign_in, {}}};
    return {proceed, {}};
  }
  return {cancel, open_if_external(*address)};
}

NewWindowOutcome LinkPolicy::on_new_window(std::string_view text) const {
  using enum NewWindowAction;
  auto address = url::Url::parse(text);
  if (!address) return {deny, {}};
  if (address->same_origin(origin_)) {
    // A dashboard address under "/v1/" gets no window of its own; the main window is sent there
    // instead. The closing slash matters: "/v1" alone is allowed a window.
    if (address->pathname().starts_with("/v1/")) {
      return {deny, {LinkDecision::Then::navigate_main, address->href()}};
    }
    return {allow, {}};
  }
  // Narrower than on_navigation: "data" and "about" addresses are denied here and, not being
  // external schemes, dropped.
  if (address->scheme() == "blob") return {allow, {}};
  return {deny, open_if_external(*address)};
}

std::optional<std::string> LinkPolicy::open_external(std::string_view text) const {
  auto address = url::Url::parse(text);
  if (!address || !is_external_scheme(*address)) return std::nullopt;
  return address->href();
}

}  // namespace orvanta
