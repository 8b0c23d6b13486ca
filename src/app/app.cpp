#include "app/app.h"

#include <algorithm>

#include "app/main_window_spec.h"
#include "app/startup.h"
#include "autostart/first_start.h"
#include "base/app_origin.h"
#include "base/log.h"
#include "base/main_window.h"
#include "base/names.h"

namespace orvanta {
namespace {

// The cause as the log names it.
std::string_view web_process_end_code(WebProcessEnd why) {
  switch (why) {
    case WebProcessEnd::crashed:
      return "crashed";
    case WebProcessEnd::out_of_memory:
      return "out of memory";
    case WebProcessEnd::unresponsive:
      return "unresponsive";
    case WebProcessEnd::ended:
      break;
  }
  return "ended";
}

}  // namespace

App::App(const AppSettings& settings, Services services, const std::vector<std::string>& args,
         OpenLimiter::Clock clock)
    : settings_(settings),
      services_(services),
      start_hidden_(is_hidden_start(args)),
      links_(LinkPolicy::for_settings(settings)),
      quitting_(services_.window_shell),
      geometry_(services_.folders),
      last_page_(settings_.production_url, load_last_page(services_.folders), services_.folders),
      bridge_(settings_.main_scope, static_cast<PageCommands&>(*this)),
      sign_in_(settings_.production_url, services_.window_shell, services_.opener,
               services_.random),
      close_to_tray_(quitting_, services_.window_shell, services_.notifier, services_.folders),
      badge_(services_.window_shell),
      notices_(services_.window_shell, services_.notifier),
      downloads_(services_.folders),
      opens_(clock),
      recovery_(std::move(clock)),
      update_(quitting_, services_.window_shell, update::update_settings(settings_),
              update::UpdateServices{
                  services_.http, services_.dialogs, services_.installer, services_.clock,
                  // Without the program path.
                  std::vector<std::string>(args.begin() + (args.empty() ? 0 : 1), args.end())}) {
  geometry_.load();
}

App::~App() = default;

Status App::setup() {
  // Registering at every start points the scheme at the executable that runs now.
  logged("sign-in", "registering the URL scheme",
         services_.schemes.register_scheme(settings_.deep_link_scheme));

  first_start_ = switch_autostart_on_first_start(services_.folders, services_.autostart);

  // The window is put in its place before it is first shown; a hidden start restores it too.
  auto spec = main_window_spec(start_hidden_);
  const bool show = spec.visible;
  spec.visible = false;
  auto window = services_.window_shell.create_main_window(spec);
  if (!window) return std::unexpected(window.error());
  geometry_.on_window_created(**window);
  if (show) logged("window", "showing the main window", (*window)->show());
  auto tray = AppTray::create(quitting_, services_.window_shell, services_.autostart);
  if (!tray) return std::unexpected(tray.error());
  tray_ = std::move(*tray);

  update_.start();
  return {};
}

NavigationAction App::on_navigation(std::string_view url) {
  auto outcome = links_.on_navigation(url);
  carry_out_later(std::move(outcome.decision));
  return outcome.action;
}

NavigationAction App::preview_navigation(std::string_view url) {
  return links_.on_navigation(url).action;
}

NewWindowAction App::on_new_window(std::string_view url) {
  auto outcome = links_.on_new_window(url);
  carry_out_later(std::move(outcome.decision));
  return outcome.action;
}

void App::carry_out_later(LinkDecision decision) {
  using Then = LinkDecision::Then;
  switch (decision.then) {
    case Then::nothing:
      return;
    case Then::begin_sign_in:
      // It opens the browser, so it counts as an external open.
      if (!opens_.take()) return;
      services_.window_shell.post([this] { sign_in_.begin(); });
      return;
    case Then::open_externally: {
      if (!opens_.take()) return;
      services_.window_shell.post([this, address = std::move(decision.address)] {
        services_.opener.open(address, [address](const Status& opened) {
          logged("links", "opening a link outside (" + address + ")", opened);
        });
      });
      return;
    }
    case Then::navigate_main:
      services_.window_shell.post([this, address = std::move(decision.address)] {
        if (Window* main = services_.window_shell.find_window(names::main_window)) {
          logged("links", "navigating the main window", main->navigate(address));
        }
      });
      return;
  }
}

PageAnswer App::on_page_message(const PageCaller& caller, std::string_view message) {
  return bridge_.handle(caller, message);
}

void App::on_second_start(const std::vector<std::string>& args, const std::string&) {
  // A deep link is dealt with completely before the window comes forward.
  auto link = find_deep_link(args, {settings_.deep_link_scheme});
  if (link && is_sign_in_callback(*link)) sign_in_.complete(*link);
  if (!is_hidden_start(args)) show_main_window(services_.window_shell);
}

bool App::on_close_requested(std::string_view label) {
  // The geometry is taken first, while the window is still shown where the user left it.
  if (Window* window = services_.window_shell.find_window(label))
    geometry_.on_close_requested(*window);
  return close_to_tray_.on_close_requested(label);
}

void App::on_window_moved(std::string_view label, ScreenPoint position) {
  if (Window* window = services_.window_shell.find_window(label))
    geometry_.on_moved(*window, position);
}

void App::on_window_resized(std::string_view label, PixelSize size) {
  if (Window* window = services_.window_shell.find_window(label))
    geometry_.on_resized(*window, size);
}

void App::on_end_requested() {
  // The end of the desktop session quits as the tray's quit item does, tray or none.
  quitting_.quit();
}

void App::on_tray_menu(std::string_view item_id) {
  if (tray_) tray_->on_menu(item_id);
}

void App::on_tray_event(const TrayEvent& event) {
  if (tray_) tray_->on_event(event);
}

std::optional<std::filesystem::path> App::on_download_started(
    const std::string& url, const std::filesystem::path& proposed) {
  return downloads_.on_started(url, proposed);
}

void App::on_download_finished(const std::string& url, const DownloadEnd& end) {
  auto file = downloads_.on_finished(url, end);
  // A reveal starts the file manager like any other system open, and a page (or a frame in it)
  // can start downloads by the hundred without a click: reveals share the opens' pacing. The
  // file of a reveal left out is in the Downloads folder all the same.
  if (!file || !opens_.take()) return;
  services_.window_shell.post([this, file = std::move(*file)] {
    services_.opener.reveal(
        file, [](const Status& shown) { logged("downloads", "showing the download", shown); });
  });
}

std::optional<std::string> App::on_web_process_ended(std::string_view label, WebProcessEnd why) {
  const std::string cause(web_process_end_code(why));
  if (label != names::main_window) {
    // A pop-up's page is gone with its process and is not the app's to bring back.
    log_failure("recovery", "the engine's process behind a pop-up ended, the pop-up closes",
                Error{cause, ""});
    return std::nullopt;
  }
  web_process_ended_ = true;
  const bool held_before = recovery_.holding();
  if (recovery_.on_crash() == WebProcessRecovery::Next::reload) {
    // Back on its page (the remembered page, else the dashboard) through the loader, which
    // waits for the server should it be down too: the engine's own error page would stay.
    log_failure("recovery", "the engine's process behind the main window ended",
                Error{cause, std::to_string(recovery_.in_a_row()) +
                                 " in a row, the page comes back through the loader"});
    return app_page_url(loader_page);
  }
  log_failure(
      "recovery", "the engine's process behind the main window ended",
      Error{cause,
            std::string(held_before ? "again in the offline state" : "the third time in a minute") +
                ", the loader shows the engine's offline state until a person retries"});
  return app_page_url(loader_page) + "#" + std::string(loader_crashed_fragment);
}

void App::on_web_view_failed(std::string_view label, const Error& error) {
  if (label != names::main_window) {
    log_failure("window", "making a pop-up's web view", error);
    return;
  }
  if (web_process_ended_) {
    // The web view ran and could not be made again after its engine went: the window would
    // stay blank for good, so the application ends as the tray's quit ends it.
    log_failure("recovery", "making the web view again", error);
    quitting_.quit();
    return;
  }
  // Without its web view the main window never showed anything: the start failed after all,
  // and it ends as the start sequence's other failures do, keeping nothing of this run.
  if (late_start_failure_) return;
  late_start_failure_ = error;
  if (first_start_) take_back_first_start(services_.folders, services_.autostart);
  services_.window_shell.exit(fatal_exit_status);
}

void App::on_last_window_closed() {
  // With no window left the application ends, as any desktop program does. A start that has
  // failed already ends with its own status.
  if (!late_start_failure_) quitting_.quit();
}

void App::on_exit() {
  downloads_.abandon_running();
  if (late_start_failure_) return;
  logged("geometry", "saving the window's state", geometry_.save(services_.window_shell));
  // The remembered page is on disk before the exit work returns, not only once the application
  // is destroyed: at the end of a Windows session the system may end the process right after.
  last_page_.flush();
}

std::string App::start_url(bool by_person) {
  // Only a person ends the offline state that crashes in a row brought: the loader's own
  // attempts would load the same page and begin the same row.
  if (by_person && recovery_.holding()) {
    recovery_.let_go();
    log_milestone("recovery", "a person retried after the engine's crashes: they are counted anew");
  }
  return last_page_.start_url();
}

void App::remember_page(const std::string& url) {
  // The dashboard's own page script says where it is: the dashboard has loaded and runs.
  if (!dashboard_reached_) {
    dashboard_reached_ = true;
    log_milestone("app", "the dashboard is reached at " + settings_.production_url.origin());
  }
  const std::string before = last_page_.start_url();
  last_page_.remember_page(url);
  // Another page reached (a sign-in's callback took the window there, say) is not the page
  // that kept crashing: the offline state that page brought ends.
  if (recovery_.holding() && last_page_.start_url() != before) {
    recovery_.let_go();
    log_milestone("recovery",
                  "another page is reached after the engine's crashes: they are counted anew");
  }
}

void App::open_external(const std::string& url) {
  if (auto address = links_.open_external(url)) {
    carry_out_later({LinkDecision::Then::open_externally, std::move(*address)});
  }
}

void App::set_badge(std::uint32_t count) { badge_.set_badge(count); }

void App::notify(const Notice& notice) { notices_.notify(notice); }

}  // namespace orvanta
