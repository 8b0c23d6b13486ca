/*
 * Checks the rules that decide what happens to an address the web view wants to load, open in a
 * new window or hand to the system. Each entry point takes raw text and parses it itself;
 * on_navigation and on_new_window return an immediate action plus a follow-up decision, and
 * open_external returns the address to open or nullopt. The action says whether the web view goes
 * on, and the decision says what the program does in its place. Tables of cases drive the tests,
 * with look-alike hosts and neighbouring ports beside the accepted forms.
 */
#include "links/link_policy.h"

#include <gtest/gtest.h>

#include "base/app_origin.h"

namespace orvanta {
namespace {

using Then = LinkDecision::Then;
const LinkPolicy policy(*url::Url::parse("https://dash.example"));
constexpr const char* google_signin =
    "https://accounts.google.com/o/oauth2/v2/auth?client_id=1&redirect_uri="
    "https%3A%2F%2Fdash.example%2Fapi%2Fauth%2Fcallback%2Fgoogle&scope=email";

struct NavCase {
  const char* address;
  NavigationAction action;
  Then then;
  // Empty also for begin_sign_in, which carries no address.
  const char* opened;  // serialised address handed to the opener, if any
};

TEST(LinkPolicy, NavigationRules) {
  using enum NavigationAction;
  // The app's origin and data, blob and about addresses stay in the window. On the accounts host,
  // redirect_uri has to match the callback exactly: one extra trailing slash makes it an ordinary
  // page that loads. Foreign http and https pages, mailto, tel and whatsapp go to the system in
  // parsed form, so "a b" becomes "a%20b". Other schemes and unparsable text are cancelled with no
  // follow-up.
  const std::vector<NavCase> cases = {
      {"https://dash.example/projects", proceed, Then::nothing, ""},
      {"https://dash.example:443/x", proceed, Then::nothing, ""},
      {"HTTPS://DASH.example/x", proceed, Then::nothing, ""},
      {"data:text/html,hi", proceed, Then::nothing, ""},
      {"blob:https://dash.example/1234", proceed, Then::nothing, ""},
      {"about:blank", proceed, Then::nothing, ""},
      {google_signin, cancel, Then::begin_sign_in, ""},
      {"https://accounts.google.com/signin?redirect_uri=https://dash.example/api/auth/callback/google/",
       proceed, Then::nothing, ""},
      {"https://accounts.google.com/signin", proceed, Then::nothing, ""},
      {"https://evil.accounts.google.com/x?redirect_uri=https://dash.example/api/auth/callback/google",
       cancel, Then::open_externally,
       "https://evil.accounts.google.com/x?redirect_uri=https://dash.example/api/auth/callback/google"},
      {"https://other.example/a b", cancel, Then::open_externally, "https://other.example/a%20b"},
      {"http://dash.example/x", cancel, Then::open_externally, "http://dash.example/x"},
      {"https://dash.example:8443/x", cancel, Then::open_externally, "https://dash.example:8443/x"},
      {"MAILTO:someone@example.com", cancel, Then::open_externally, "mailto:someone@example.com"},
      {"tel:+966500000000", cancel, Then::open_externally, "tel:+966500000000"},
      {"whatsapp://send?phone=1", cancel, Then::open_externally, "whatsapp://send?phone=1"},
      {"sms:+1", cancel, Then::nothing, ""},
      {"ftp://files.example/x", cancel, Then::nothing, ""},
      {"javascript:alert(1)", cancel, Then::nothing, ""},
      {"file:///etc/passwd", cancel, Then::nothing, ""},
      {"orvantastudio://auth?code=1", cancel, Then::nothing, ""},
      {"not a url", cancel, Then::nothing, ""},
  };
  for (const auto& c : cases) {
    // The text is passed on unparsed, so the policy has to cope with "not a url" itself.
    const auto outcome = policy.on_navigation(c.address);
    EXPECT_EQ(outcome.action, c.action) << c.address;
    EXPECT_EQ(outcome.decision.then, c.then) << c.address;
    EXPECT_EQ(outcome.decision.address, c.opened) << c.address;
  }
  // The loader on the app's own origin stays, whichever form this build's shell serves.
  const auto loader = policy.on_navigation(app_page_url("index.html"));
  // app_page_url supplies the address, so the test does not fix its scheme or host.
  EXPECT_EQ(loader.action, proceed);
  EXPECT_EQ(loader.decision.then, Then::nothing);
}

// Only the identity provider's own host may run the desktop sign-in or stay in the window: the
// prefix followed by a public suffix. Every look-alike is an ordinary foreign address.
TEST(LinkPolicy, AccountsHostIsThePrefixFollowedByAPublicSuffix) {
  using enum NavigationAction;
  struct Case {
    const char* origin;
    bool accounts;
  };
  const Case cases[] = {
      {"https://accounts.google.com", true},
      {"https://accounts.google.co.uk", true},
      {"https://accounts.google.com.br", true},
      {"https://accounts.google.de", true},
      {"https://ACCOUNTS.Google.COM", true},           // the parser writes hosts in lower case
      {"https://accounts.google.xn--p1ai", true},      // a country's own script, in punycode
      {"https://accounts.google.\u0440\u0444", true},  // the same, as typed
      {"https://accounts.google.anything.ck", true},   // under a wildcard rule (*.ck)
      {"https://accounts.google.www.ck", false},       // ... and its exception (!www.ck)
      {"https://accounts.google.com:8443", true},      // the port is not the host
      {"https://accounts.google.evil.example", false},
      {"https://accounts.google.com.evil.example", false},
      {"https://accounts.google.co.uk.evil.example", false},
      {"https://accounts.google.github.io", false},  // a private-section suffix: someone's site
      {"https://accounts.google.blogspot.com", false},
      {"https://accounts.google.evil", false},  // not a listed top-level name
      {"https://accounts.google.localhost", false},
      {"https://accounts.google.com.", false},  // the trailing dot: not the name we know
      {"https://accounts.google.", false},
      {"https://xaccounts.google.com", false},
      {"https://evil.accounts.google.com", false},
      {"https://accounts.googlex.com", false},
      {"https://accounts-google.com", false},
      {"http://accounts.google.com", false},  // not https
  };
  // Appended to each origin, so that rows differ in the host, port or scheme and not in the
  // callback.
  const std::string sign_in_query =
      "/o/oauth2/v2/auth?client_id=1&redirect_uri="
      "https%3A%2F%2Fdash.example%2Fapi%2Fauth%2Fcallback%2Fgoogle";
  for (const auto& c : cases) {
    const auto address = url::Url::parse(c.origin);
    // Look-alikes have to parse as well; otherwise they would be turned away as bad addresses and
    // the host rule would not be tested.
    ASSERT_TRUE(address) << c.origin;
    EXPECT_EQ(policy.is_accounts_host(*address), c.accounts) << c.origin;
    // Its sign-in starts the desktop sign-in; anywhere else it goes to the system's browser.
    const auto sign_in = url::Url::parse(std::string(c.origin) + sign_in_query);
    const auto outcome = policy.on_navigation(sign_in->href());
    // Cancelled in both cases, so a sign-in page does not load in the window; the follow-up
    // decision tells the two apart.
    EXPECT_EQ(outcome.action, cancel) << c.origin;
    EXPECT_EQ(outcome.decision.then, c.accounts ? Then::begin_sign_in : Then::open_externally)
        << c.origin;
    EXPECT_EQ(outcome.decision.address, c.accounts ? "" : sign_in->href()) << c.origin;
    // Its other pages load in the window; a look-alike's go to the browser too.
    const auto page = url::Url::parse(std::string(c.origin) + "/signin");
    // Without redirect_uri the host alone decides between loading and cancelling.
    EXPECT_EQ(policy.on_navigation(page->href()).action, c.accounts ? proceed : cancel) << c.origin;
  }
}

struct WindowCase {
  const char* address;
  NewWindowAction action;
  Then then;
  // The parsed address for navigate_main or open_externally, and empty when nothing follows.
  const char* address_after;
};

TEST(LinkPolicy, NewWindowRules) {
  using enum NewWindowAction;
  // Paths under "/v1/" on the app's origin get no window of their own: the popup is denied and the
  // main window goes there. "/v1" without the slash is outside that prefix and may open. data: and
  // about:blank are denied here although on_navigation lets them proceed, so the two tables can't
  // be merged.
  const std::vector<WindowCase> cases = {
      {"https://dash.example/v1/report", deny, Then::navigate_main,
       "https://dash.example/v1/report"},
      {"https://dash.example:443/v1/", deny, Then::navigate_main, "https://dash.example/v1/"},
      {"https://dash.example/v1", allow, Then::nothing, ""},
      {"https://dash.example/reports/7", allow, Then::nothing, ""},
      {"blob:https://dash.example/5", allow, Then::nothing, ""},
      {"https://other.example/", deny, Then::open_externally, "https://other.example/"},
      {"mailto:a@b.example", deny, Then::open_externally, "mailto:a@b.example"},
      {"data:text/html,x", deny, Then::nothing, ""},
      {"about:blank", deny, Then::nothing, ""},
      {"sms:+1", deny, Then::nothing, ""},
      {"javascript:void(0)", deny, Then::nothing, ""},
      {"", deny, Then::nothing, ""},
  };
  for (const auto& c : cases) {
    // deny with a follow-up redirects the request, while deny with Then::nothing drops it.
    const auto outcome = policy.on_new_window(c.address);
    EXPECT_EQ(outcome.action, c.action) << c.address;
    EXPECT_EQ(outcome.decision.then, c.then) << c.address;
    EXPECT_EQ(outcome.decision.address, c.address_after) << c.address;
  }
}

TEST(LinkPolicy, OpenExternal) {
  const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
      {"https://dash.example/x", "https://dash.example/x"},  // no origin test here
      {"HTTPS://Other.Example", "https://other.example/"},
      {"tel:123", "tel:123"},
      {"/relative", std::nullopt},
      {"sms:+1", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"data:text/plain,x", std::nullopt},
      {"orvanta://localhost/index.html", std::nullopt},
  };
  for (const auto& [address, expected] : cases) {
    EXPECT_EQ(policy.open_external(address), expected) << address;
  }
}

TEST(LinkPolicy, TestBuildsAccountsStandIn) {
  using enum NavigationAction;
  // The second argument adds an accounts origin; the real accounts host keeps working beside it,
  // as the first row shows.
  const LinkPolicy with_stand_in(*url::Url::parse("https://dash.example"),
                                 url::Url::parse("https://127.0.0.1:8445"));
  const std::vector<NavCase> cases = {
      {google_signin, cancel, Then::begin_sign_in, ""},
      {"https://127.0.0.1:8445/o/oauth2/v2/auth?client_id=1&redirect_uri="
       "https%3A%2F%2Fdash.example%2Fapi%2Fauth%2Fcallback%2Fgoogle",
       cancel, Then::begin_sign_in, ""},
      {"https://127.0.0.1:8445/o/oauth2/v2/auth", proceed, Then::nothing, ""},
      {"https://127.0.0.1:8446/o?redirect_uri=https://dash.example/api/auth/callback/google",
       cancel, Then::open_externally,
       "https://127.0.0.1:8446/o?redirect_uri=https://dash.example/api/auth/callback/google"},
      {"http://127.0.0.1:8445/o?redirect_uri=https://dash.example/api/auth/callback/google", cancel,
       Then::open_externally,
       "http://127.0.0.1:8445/o?redirect_uri=https://dash.example/api/auth/callback/google"},
  };
  for (const auto& c : cases) {
    const auto outcome = with_stand_in.on_navigation(c.address);
    EXPECT_EQ(outcome.action, c.action) << c.address;
    EXPECT_EQ(outcome.decision.then, c.then) << c.address;
    EXPECT_EQ(outcome.decision.address, c.opened) << c.address;
  }
  // Without the stand-in (a release build) the same address is just a foreign one.
  EXPECT_EQ(policy.on_navigation(cases[1].address).decision.then, Then::open_externally);
}

}  // namespace
}  // namespace orvanta
