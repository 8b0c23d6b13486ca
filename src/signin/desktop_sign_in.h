// The desktop sign-in: when the dashboard in the main window starts a Google sign-in, the
// sign-in runs in the user's browser instead, and the browser's return through our scheme
// completes it in the main window with a one-time code exchange (PKCE, S256).
//
// The verifier lives only in `DesktopSignIn`: never logged, written or shown. At
// most one sign-in is pending; beginning again while it is pending reuses it, and a callback
// takes it exactly once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ports/opener.h"
#include "ports/random.h"
#include "ports/window_shell.h"
#include "url/url.h"

namespace orvanta {

inline constexpr std::string_view sign_in_path = "/desktop/signin";
inline constexpr std::string_view exchange_path = "/api/auth/desktop/exchange";

// `origin` + "/desktop/signin?challenge=<challenge>", or nothing when the origin cannot serve
// as a base.
std::optional<std::string> sign_in_address(const url::Url& origin, std::string_view challenge);

// `origin` + "/api/auth/desktop/exchange?code=<code>&verifier=<verifier>", both form-encoded.
std::optional<std::string> exchange_address(const url::Url& origin, std::string_view code,
                                            std::string_view verifier);

// The code of a sign-in callback: the form-decoded value of its first "code" pair.
std::optional<std::string> callback_code(const url::Url& callback);

class DesktopSignIn {
 public:
  DesktopSignIn(url::Url dashboard_origin, WindowShell& window_shell, Opener& opener,
                Random& random)
      : dashboard_origin_(std::move(dashboard_origin)),
        window_shell_(window_shell),
        opener_(opener),
        random_(random) {}

  // Opens the sign-in address in the browser: the pending sign-in's, or else one of a new
  // verifier, which is kept pending.
  void begin();

  // A callback of our scheme with host "auth": takes the pending verifier, sends the main
  // window to the exchange address and brings it forward. Without a "code" the pending
  // verifier stays; with nothing pending nothing happens.
  void complete(const url::Url& callback);

  // The verifier of the pending sign-in, for tests to follow it through.
  const std::optional<std::string>& pending_verifier() const { return pending_verifier_; }

 private:
  const url::Url dashboard_origin_;
  WindowShell& window_shell_;
  Opener& opener_;
  Random& random_;
  // Begun and completed on the loop thread only (the link decision and the second start both
  // post to it).
  std::optional<std::string> pending_verifier_;
};

}  // namespace orvanta
