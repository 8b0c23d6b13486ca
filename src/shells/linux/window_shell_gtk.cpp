/*
 * Keeps the windows by label, the tray and the main loop, and carries work and window events
 * between GTK and the application object behind events_. attach() has to come before calls that
 * use that object, and detach() cuts the link again. A destroyed window moves from windows_ to
 * closing_ and is freed by a later loop task; when windows_ runs empty, an attached application is
 * told. exit() only stops the loop, and run() then returns the code.
 */
#include "shells/linux/window_shell_gtk.h"

#include "base/app_origin.h"
#include "base/edge.h"
#include "base/names.h"
#include "shells/linux/icon.h"
#include "shells/linux/web_context.h"
#include "shells/linux/window_activation.h"

namespace orvanta::linux_shell {

// launcher_ reads the member identifier_, since the parameter has been moved from; this relies on
// identifier_ being declared before it.
GtkWindowShell::GtkWindowShell(std::string identifier, std::filesystem::path data_dir,
                               GObjectPtr<WebKitWebContext> context, GDBusConnection* bus)
    : identifier_(std::move(identifier)),
      data_dir_(std::move(data_dir)),
      bus_(bus),
      context_(std::move(context)),
      icon_(load_window_icon()),
      launcher_(identifier_ + ".desktop", bus),
      loop_(g_main_loop_new(nullptr, FALSE)) {}

GtkWindowShell::~GtkWindowShell() { detach(); }

void GtkWindowShell::detach() {
  // Cleared first: tasks still queued share this flag and become no-ops, and with events_ null the
  // windows destroyed below do not report a last window closed.
  attached_->store(false);
  events_ = nullptr;
  tray_.reset();
  // Destroying a window reports back through on_window_destroyed, which moves it to closing_.
  auto windows = std::move(windows_);
  // Emptied before the windows die, so one reporting back finds no entry and the map being cleared
  // is not changed underneath.
  windows_.clear();
  windows.clear();
  // The task that normally empties this is dropped once attached_ is false.
  closing_.clear();
}

Window* GtkWindowShell::find_window(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

Result<Window*> GtkWindowShell::create_main_window(const MainWindowSpec& spec) {
  const std::string start = app_page_url(spec.start_page);
  auto window = WebWindow::create_main(*this, spec, start, default_window_icon());
  if (!window) return fail("window", "cannot create the main window");
  Window* raw = window.get();
  windows_[spec.label] = std::move(window);
  return raw;
}

Result<Tray*> GtkWindowShell::create_tray(const TraySpec& spec) {
  auto tray = IndicatorTray::create(spec, *events_, identifier_, data_dir_, bus_);
  if (!tray) return std::unexpected(tray.error());
  tray_ = std::move(*tray);
  return tray_.get();
}

Tray* GtkWindowShell::find_tray(std::string_view id) {
  return tray_ && tray_->id() == id ? tray_.get() : nullptr;
}

const RgbaImage* GtkWindowShell::default_window_icon() { return icon_ ? &*icon_ : nullptr; }

void GtkWindowShell::exit(int code) {
  exit_code_ = code;
  g_main_loop_quit(loop_.get());
}

void GtkWindowShell::post(std::function<void()> task) {
  struct Posted {
    std::shared_ptr<std::atomic<bool>> attached;
    std::function<void()> task;
  };
  // Each task holds a share of the flag, so the check still works after the shell itself is gone.
  auto* heap = new Posted{attached_, std::move(task)};
  // The destroy notify frees the closure whether it ran or the loop died first; a task that
  // comes due after the application detached is dropped unrun.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        auto* posted = static_cast<Posted*>(data);
        if (posted->attached->load()) at_edge("posted task", posted->task);
        return G_SOURCE_REMOVE;
      },
      heap, +[](gpointer data) { delete static_cast<Posted*>(data); });
}

WebKitWebView* GtkWindowShell::adopt_popup(WebKitWebView* related) {
  // The counter is not reset when a pop-up closes: the first gets the prefix plus 1, the next plus
  // 2, even if the first has gone.
  std::string label = std::string(names::popup_window_prefix) + std::to_string(++popup_counter_);
  auto window = WebWindow::create_popup(*this, label, related, default_window_icon());
  WebKitWebView* view = window->web_view();
  windows_[label] = std::move(window);
  return view;
}

void GtkWindowShell::on_window_destroyed(WebWindow* window) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (it->second.get() == window) {
      // GTK is still inside the destroy signal: free the object once it has returned.
      closing_.push_back(std::move(it->second));
      windows_.erase(it);
      post([this] { closing_.clear(); });
      break;
    }
  }
  // Pop-ups count too: closing the main window while one is open reports nothing yet.
  if (windows_.empty() && events_)
    at_edge("last window", [this] { events_->on_last_window_closed(); });
}

Status GtkWindowShell::set_launcher_count(std::uint32_t count) { return launcher_.update(count); }

std::string GtkWindowShell::label_of_page(guint64 page_id) {
  for (const auto& [label, window] : windows_) {
    if (webkit_web_view_get_page_id(window->web_view()) == page_id) return label;
  }
  return {};
}

void GtkWindowShell::end_activation() {
  // No window came forward (a hidden start): the launcher still learns the start is over.
  finish_unused_token(std::exchange(activation_token_, {}));
}

WebWindow* GtkWindowShell::main_window() {
  auto it = windows_.find(names::main_window);
  return it == windows_.end() ? nullptr : it->second.get();
}

int GtkWindowShell::run() {
  g_main_loop_run(loop_.get());
  // exit_code_ is read after on_exit, so a code passed to exit() in there still counts.
  if (events_) at_edge("exit", [this] { events_->on_exit(); });
  return exit_code_;
}

}  // namespace orvanta::linux_shell
