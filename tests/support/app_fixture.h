// An App over the fakes of every service, with the dashboard at https://dash.example: the
// fixture of the application's tests.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "app/app.h"
#include "support/fake_services.h"

namespace orvanta::testing {

struct AppFixture : FakeServices {
  AppFixture() {
    settings.production_url = *url::Url::parse("https://dash.example");
    settings.main_scope = *url::UrlPattern::parse("https://dash.example/*");
    settings.deep_link_scheme = "orvantastudio";
  }
  App make(bool hidden = false) {
    return make_started_with(hidden ? std::vector<std::string>{"/exe", "--hidden"}
                                    : std::vector<std::string>{"/exe"});
  }
  // An App whose process was started with `args` (the program path first).
  App make_started_with(const std::vector<std::string>& args) {
    return App(settings, services(), args, [this] { return now; });
  }
  // The dashboard's Google button in the main window.
  void on_navigation_begins_sign_in(App& app) {
    (void)app.on_navigation(
        "https://accounts.google.com/o?redirect_uri=https://dash.example/api/auth/callback/google");
    run_posted();
  }
  void run_posted() {
    auto tasks = std::move(shell.posted);
    shell.posted.clear();
    for (auto& task : tasks) task();
  }

  AppSettings settings;
  std::chrono::steady_clock::time_point now{};
};

}  // namespace orvanta::testing
