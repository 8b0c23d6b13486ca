// Which addresses stay in the main window, which go to the system's handlers, which are refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/settings.h"
#include "ports/app_events.h"
#include "url/url.h"

namespace orvanta {

// The host prefix of Google's account sign-in pages: the accounts host is this prefix followed
// by a public suffix ("accounts.google.com", "accounts.google.co.uk"), under every country's
// domain and nothing else.
inline constexpr std::string_view google_accounts_host_prefix = "accounts.google.";
inline constexpr std::string_view google_callback_suffix = "/api/auth/callback/google";

bool is_external_scheme(const url::Url& address);

// What a handler decided, and what should happen once it has returned.
struct LinkDecision {
  enum class Then { nothing, open_externally, begin_sign_in, navigate_main };
  Then then = Then::nothing;
  std::string address;  // serialised; for open_externally and navigate_main
};

struct NavigationOutcome {
  NavigationAction action;
  LinkDecision decision;
};

struct NewWindowOutcome {
  NewWindowAction action;
  LinkDecision decision;
};

class LinkPolicy {
 public:
  // `accounts_stand_in`: test builds only, a local origin that plays Google's accounts host.
  explicit LinkPolicy(url::Url dashboard_origin,
                      std::optional<url::Url> accounts_stand_in = std::nullopt)
      : origin_(std::move(dashboard_origin)), accounts_stand_in_(std::move(accounts_stand_in)) {}

  // The main window's rules as this build's settings fix them. The application and the web
  // process's navigation guard both use exactly these.
  static LinkPolicy for_settings(const AppSettings& settings) {
    return LinkPolicy(settings.production_url, settings.accounts_stand_in);
  }

  NavigationOutcome on_navigation(std::string_view address) const;
  NewWindowOutcome on_new_window(std::string_view address) const;
  // The `open_external` command: the serialised address to open, if any.
  std::optional<std::string> open_external(std::string_view address) const;

  // An https address on the accounts host (its host is the prefix followed by a public suffix
  // of the ICANN list, or it is on the stand-in's origin).
  bool is_accounts_host(const url::Url& address) const;
  // The dashboard's Google sign-in: on the accounts host, with a "redirect_uri" that ends with
  // the dashboard's Google callback path.
  bool is_google_sign_in(const url::Url& address) const;

 private:
  url::Url origin_;
  std::optional<url::Url> accounts_stand_in_;
};

}  // namespace orvanta
