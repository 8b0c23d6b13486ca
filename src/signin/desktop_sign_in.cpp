#include "signin/desktop_sign_in.h"

#include "base/log.h"
#include "base/main_window.h"
#include "base/names.h"
#include "signin/pkce.h"

namespace orvanta {
namespace {

// The path applied to the origin as a reference (any path, query and fragment of the base
// are replaced), then the pairs appended as a form-encoded query.
std::optional<std::string> address_on(const url::Url& origin, std::string_view path,
                                      const url::FormPairs& pairs) {
  auto base = url::Url::parse(path, &origin);
  if (!base) return std::nullopt;
  return base->href() + "?" + url::serialize_form(pairs);
}

}  // namespace

std::optional<std::string> sign_in_address(const url::Url& origin, std::string_view challenge) {
  return address_on(origin, sign_in_path, {{"challenge", std::string(challenge)}});
}

std::optional<std::string> exchange_address(const url::Url& origin, std::string_view code,
                                            std::string_view verifier) {
  return address_on(origin, exchange_path,
                    {{"code", std::string(code)}, {"verifier", std::string(verifier)}});
}

std::optional<std::string> callback_code(const url::Url& callback) {
  auto query = callback.query();
  if (!query) return std::nullopt;
  return url::form_get(*query, "code");
}

void DesktopSignIn::begin() {
  // A press while a sign-in is pending opens the same address again. A new verifier would
  // strand the browser tab of the first press: its callback would then fail the exchange, and
  // the second tab's would find nothing pending once the first had used it up.
  if (!pending_verifier_) {
    auto fresh = make_verifier(random_);
    if (!fresh) return;  // no secure randomness: nothing starts
    pending_verifier_ = std::move(*fresh);
  }
  auto address = sign_in_address(dashboard_origin_, s256_challenge(*pending_verifier_));
  if (!address) return;
  // A failure leaves the verifier pending: a retry starts over with the same one.
  opener_.open(*address, [address = *address](const Status& opened) {
    logged("sign-in", "opening the browser (" + address + ")", opened);
  });
}

void DesktopSignIn::complete(const url::Url& callback) {
  auto code = callback_code(callback);
  if (!code) return;
  auto verifier = std::exchange(pending_verifier_, std::nullopt);
  if (!verifier) return;
  auto address = exchange_address(dashboard_origin_, *code, *verifier);
  if (!address) return;
  if (Window* main = window_shell_.find_window(names::main_window)) {
    logged("sign-in", "navigating the main window", main->navigate(*address));
  }
  show_main_window(window_shell_);
}

}  // namespace orvanta
