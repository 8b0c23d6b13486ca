#include "signin/desktop_sign_in.h"

#include <gtest/gtest.h>

#include "signin/pkce.h"
#include "support/fake_platform.h"

namespace orvanta {
namespace {

using namespace testing;

const url::Url origin = *url::Url::parse("https://dash.example");
const std::string verifier_of_zeros = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8";  // bytes 0..31

url::Url callback(const std::string& text) { return *url::Url::parse(text); }

TEST(SignInAddresses, Building) {
  EXPECT_EQ(
      sign_in_address(origin, "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"),
      "https://dash.example/desktop/signin?challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  EXPECT_EQ(sign_in_address(*url::Url::parse("https://dash.example:8443"), "c"),
            "https://dash.example:8443/desktop/signin?challenge=c");

  struct Case {
    const char* name;
    const char* callback;
    std::optional<std::string> exchange;  // with the verifier "V"
  };
  const Case cases[] = {
      {"plain", "orvantastudio://auth?code=abc",
       "https://dash.example/api/auth/desktop/exchange?code=abc&verifier=V"},
      {"space and plus", "orvantastudio://auth?code=a+b%2Bc",
       "https://dash.example/api/auth/desktop/exchange?code=a+b%2Bc&verifier=V"},
      {"percent-encoded space", "orvantastudio://auth?code=a%20b",
       "https://dash.example/api/auth/desktop/exchange?code=a+b&verifier=V"},
      {"empty code", "orvantastudio://auth?code=",
       "https://dash.example/api/auth/desktop/exchange?code=&verifier=V"},
      {"two codes: the first", "orvantastudio://auth?code=1&code=2",
       "https://dash.example/api/auth/desktop/exchange?code=1&verifier=V"},
      {"shell and path characters stay data", "orvantastudio://auth?x=1&code=../;$(rm)%26%0A%C3%A9",
       "https://dash.example/api/auth/desktop/exchange?code=..%2F%3B%24%28rm%29%26%0A%C3%A9&verifier=V"},
      {"no code", "orvantastudio://auth?state=1", std::nullopt},
      {"no query", "orvantastudio://auth", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto code = callback_code(callback(c.callback));
    if (!c.exchange) {
      EXPECT_FALSE(code) << c.name;
      continue;
    }
    ASSERT_TRUE(code) << c.name;
    EXPECT_EQ(exchange_address(origin, *code, "V"), c.exchange) << c.name;
  }
}

struct SignInFixture {
  SignInFixture() : shell(journal), opener(journal) { shell.add_window("main"); }
  Journal journal;
  FakeWindowShell shell;
  FakeOpener opener;
  FakeRandom random;
  DesktopSignIn sign_in{origin, shell, opener, random};
};

TEST(DesktopSignIn, BeginThenCompleteOnce) {
  SignInFixture f;
  f.sign_in.begin();
  EXPECT_EQ(f.sign_in.pending_verifier(), verifier_of_zeros);
  EXPECT_EQ(f.journal, Journal{"open https://dash.example/desktop/signin?challenge=" +
                               s256_challenge(verifier_of_zeros)});

  f.journal.clear();
  f.sign_in.complete(callback("orvantastudio://auth?code=a%20b"));
  EXPECT_EQ(
      f.journal,
      (Journal{
          "window.main navigate https://dash.example/api/auth/desktop/exchange?code=a+b&verifier=" +
              verifier_of_zeros,
          "window.main unminimise", "window.main show", "window.main focus"}));
  EXPECT_EQ(f.sign_in.pending_verifier(), std::nullopt);

  // The same callback again (a replay, or the browser's second try): nothing happens.
  f.journal.clear();
  f.sign_in.complete(callback("orvantastudio://auth?code=a%20b"));
  EXPECT_TRUE(f.journal.empty());
}

TEST(DesktopSignIn, PendingVerifierRules) {
  SignInFixture f;
  // Nothing pending: a callback does nothing.
  f.sign_in.complete(callback("orvantastudio://auth?code=1"));
  EXPECT_TRUE(f.journal.empty());

  // The button pressed three times while the sign-in is pending: the same address each time,
  // so whichever tab the person completes, its callback meets the verifier of its challenge.
  const std::string first_address =
      "https://dash.example/desktop/signin?challenge=" + s256_challenge(verifier_of_zeros);
  for (int press = 0; press < 3; ++press) f.sign_in.begin();
  EXPECT_EQ(f.opener.opened, std::vector<std::string>(3, first_address));
  EXPECT_EQ(f.sign_in.pending_verifier(), verifier_of_zeros);

  // A callback without a code leaves it pending for the right one.
  f.journal.clear();
  f.sign_in.complete(callback("orvantastudio://auth?error=access_denied"));
  EXPECT_TRUE(f.journal.empty());
  EXPECT_EQ(f.sign_in.pending_verifier(), verifier_of_zeros);

  // Without a main window the verifier is still used up, and nothing navigates.
  f.shell.windows.clear();
  f.sign_in.complete(callback("orvantastudio://auth?code=1"));
  EXPECT_TRUE(f.journal.empty());
  EXPECT_EQ(f.sign_in.pending_verifier(), std::nullopt);

  // Once used up, the next press is a new sign-in with a verifier of its own.
  f.sign_in.begin();
  const auto next = f.sign_in.pending_verifier();
  ASSERT_TRUE(next);
  EXPECT_NE(*next, verifier_of_zeros);
  EXPECT_EQ(f.opener.opened.back(),
            "https://dash.example/desktop/signin?challenge=" + s256_challenge(*next));
}

TEST(DesktopSignIn, FailuresOnTheWayOut) {
  SignInFixture f;
  f.opener.fails = true;  // no browser: the verifier stays pending, nobody is told
  f.sign_in.begin();
  EXPECT_EQ(f.opener.opened.size(), 1u);
  EXPECT_TRUE(f.sign_in.pending_verifier());

  SignInFixture g;
  g.random.fails = true;  // no secure randomness: nothing starts
  g.sign_in.begin();
  EXPECT_TRUE(g.journal.empty());
  EXPECT_EQ(g.sign_in.pending_verifier(), std::nullopt);
}

}  // namespace
}  // namespace orvanta
