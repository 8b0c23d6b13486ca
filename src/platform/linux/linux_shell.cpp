/*
 * Holds the application's windows, tray and GLib main loop together and passes their events on.
 * Windows live in a map keyed by label until GTK destroys them; then they move to closing_ and a
 * posted task frees them. run() blocks in the loop until exit() or the loss of the last window
 * quits it. attach() has to come before create_tray() and events(), because both dereference
 * events_.
 */
#include "platform/linux/linux_shell.h"

#include "platform/linux/edge.h"
#include "platform/linux/icon.h"
#include "platform/linux/web_context.h"
#include "platform/linux/window_activation.h"

namespace orvanta::linux_shell {

// Takes over the caller's reference to `context`: none is added here, yet the destructor drops
// one.
LinuxShell::LinuxShell(const AppSettings& settings, WebKitWebContext* context)
    : settings_(settings), context_(context), icon_(load_window_icon()),
      launcher_(std::string(settings.identifier) + ".desktop"),
      loop_(g_main_loop_new(nullptr, FALSE)) {}

LinuxShell::~LinuxShell() {
  // Left to member destruction, the tray and the windows would go only after the two unrefs below;
  // clearing them here lets them go while the loop and the web context are still held.
  tray_.reset();
  windows_.clear();
  closing_.clear();
  g_main_loop_unref(loop_);
  g_object_unref(context_);
}

Window* LinuxShell::find_window(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

Result<Window*> LinuxShell::create_main_window(const MainWindowSpec& spec) {
  const std::string start = std::string(app_scheme) + "://" + app_host + "/" + spec.start_page;
  auto window = WebWindow::create_main(*this, spec, start, default_window_icon());
  if (!window) return fail("window", "cannot create the main window");
  // The map takes ownership in the next step, so the plain pointer for the caller is read first.
  Window* raw = window.get();
  windows_[spec.label] = std::move(window);
  return raw;
}

Result<Tray*> LinuxShell::create_tray(const TraySpec& spec) {
  auto tray = IndicatorTray::create(spec, *events_, settings_.identifier);
  if (!tray) return std::unexpected(tray.error());
  tray_ = std::move(*tray);
  return tray_.get();
}

Tray* LinuxShell::find_tray(std::string_view id) {
  return tray_ && tray_->id() == id ? tray_.get() : nullptr;
}

const RgbaImage* LinuxShell::default_window_icon() { return icon_ ? &*icon_ : nullptr; }

void LinuxShell::exit(int code) {
  // Stored before the loop is told to quit, because run() reads it once the loop has returned.
  exit_code_ = code;
  g_main_loop_quit(loop_);
}

void LinuxShell::post(std::function<void()> task) {
  // A GLib callback carries a single pointer, so the closure moves to the heap to outlive this
  // call.
  auto* heap = new std::function<void()>(std::move(task));
  // The destroy notify frees the closure whether it ran or the loop died first.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        at_edge("posted task", *static_cast<std::function<void()>*>(data));
        return G_SOURCE_REMOVE;
      },
      heap, +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

WebKitWebView* LinuxShell::adopt_popup(WebKitWebView* related) {
  // The counter only goes up, so labels run "popup-1", "popup-2" and so on, and a closed pop-up's
  // label is not given out again.
  std::string label = "popup-" + std::to_string(++popup_counter_);
  auto window = WebWindow::create_popup(*this, label, related, default_window_icon());
  WebKitWebView* view = window->web_view();
  windows_[label] = std::move(window);
  return view;
}

void LinuxShell::on_window_destroyed(WebWindow* window) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (it->second.get() == window) {
      // GTK is still inside the destroy signal: free the object once it has returned.
      closing_.push_back(std::move(it->second));
      // The entry's pointer is already null after the move, so erasing it destroys no window. It
      // also invalidates the iterator, hence the break.
      windows_.erase(it);
      post([this] { closing_.clear(); });
      break;
    }
  }
  // When no window is left the application ends, as any desktop program does.
  if (windows_.empty()) g_main_loop_quit(loop_);
}

Status LinuxShell::set_launcher_count(std::uint32_t count) { return launcher_.update(count); }

// Answers an empty string when no window in the map shows that page, for instance after its window
// was destroyed.
std::string LinuxShell::label_of_page(guint64 page_id) {
  for (const auto& [label, window] : windows_) {
    if (webkit_web_view_get_page_id(window->web_view()) == page_id) return label;
  }
  return {};
}

void LinuxShell::on_handover(const Handover& handover, std::string activation_token) {
  // Kept in a member so that a window raised during the event can fetch it with
  // take_activation_token(), which empties it. The exchange at the end picks up whatever is left.
  activation_token_ = std::move(activation_token);
  if (events_) {
    at_edge("second start", [&] { events_->on_second_start(handover.args, handover.working_dir); });
  }
  // No window came forward (a hidden start): the launcher still learns the start is over.
  finish_unused_token(std::exchange(activation_token_, {}));
}

WebWindow* LinuxShell::main_window() {
  auto it = windows_.find("main");
  return it == windows_.end() ? nullptr : it->second.get();
}

int LinuxShell::run() {
  g_main_loop_run(loop_);
  if (events_) events_->on_exit();
  return exit_code_;
}

}  // namespace orvanta::linux_shell
