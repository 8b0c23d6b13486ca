// The desktop sign-in: when the dashboard in the main window starts a Google sign-in, the
// sign-in runs in the user's browser instead, and the browser's return through our scheme
// completes it in the main window with a one-time code exchange (PKCE, S256).
//
// The verifier lives only in `Shell.pending_verifier`: never logged, written or shown. At
// most one sign-in is pending; beginning again while it is pending reuses it, and a callback
// takes it exactly once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/shell.h"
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
  DesktopSignIn(Shell& shell, WindowShell& window_shell, Opener& opener, Random& random)
      : shell_(shell), window_shell_(window_shell), opener_(opener), random_(random) {}

  // Opens the sign-in address in the browser: the pending sign-in's, or else one of a new
  // verifier, which is kept pending.
  void begin();

  // A callback of our scheme with host "auth": takes the pending verifier, sends the main
  // window to the exchange address and brings it forward. Without a "code" the pending
  // verifier stays; with nothing pending nothing happens.
  void complete(const url::Url& callback);

 private:
  Shell& shell_;
  WindowShell& window_shell_;
  Opener& opener_;
  Random& random_;
};

}  // namespace orvanta
