// What the shell reports to the core. The shell translates platform events into these calls
// and applies the answers; it never decides product rules itself. All calls come on the loop
// thread and never throw.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ports/error.h"
#include "ports/window_placement.h"

namespace orvanta {

enum class NavigationAction { proceed, cancel };
enum class NewWindowAction { allow, deny };

// Who sent a page message, as stamped by the shell (never as claimed by the page).
struct PageCaller {
  std::string window_label;
  bool top_frame = false;
  std::string document_url;
};

// ok: `payload` is the JSON result; otherwise `payload` is the rejection text.
struct PageAnswer {
  bool ok = false;
  std::string payload;
};

// How the engine says a download ended, as it says it; the core decides what that means. A body
// whose transfer framing was cut (a chunked body stopped inside a chunk, a connection closed
// short of its length) reaches the core as an engine failure or as fewer bytes than announced:
// neither engine says more about framing than that.
struct DownloadEnd {
  std::optional<std::filesystem::path> final_path;  // where the engine says it wrote the file
  bool engine_succeeded = false;                    // ended without the engine reporting a failure
  std::uint64_t received = 0;                       // bytes of the body the engine received
  std::optional<std::uint64_t> announced;  // the body's length the response announced, if any
};

// Why the engine's process behind a web view ended, as far as the engine says.
enum class WebProcessEnd {
  crashed,        // it crashed or was killed
  out_of_memory,  // it went over the engine's memory limit
  unresponsive,   // it stopped answering (the engine gave up on it)
  ended,          // it ended for another reason, or the engine does not say
};

struct TrayEvent {
  enum class Kind { click, double_click, enter, move, leave };
  enum class Button { left, right, middle };
  enum class State { up, down };
  Kind kind = Kind::click;
  Button button = Button::left;
  State state = State::up;
};

class AppEvents {
 public:
  virtual ~AppEvents() = default;
  // Top-level navigation of the main window's web view: decides and carries out what follows
  // (an external open, the desktop sign-in).
  virtual NavigationAction on_navigation(std::string_view url) = 0;
  // The same decision without any effect, for a shell that must first learn whether a
  // navigation is top-level at all.
  virtual NavigationAction preview_navigation(std::string_view url) = 0;
  // A page of the main window asks for a new window.
  virtual NewWindowAction on_new_window(std::string_view url) = 0;
  // One page-command message (JSON text) from `caller`; answered exactly once by the result.
  virtual PageAnswer on_page_message(const PageCaller& caller, std::string_view message) = 0;
  virtual void on_second_start(const std::vector<std::string>& args, const std::string& cwd) = 0;
  // A close request of a window; true means the close is cancelled.
  virtual bool on_close_requested(std::string_view label) = 0;
  // A window's frame moved to a new place, or its client area took a new size (physical pixels).
  virtual void on_window_moved(std::string_view label, ScreenPoint position) = 0;
  virtual void on_window_resized(std::string_view label, PixelSize size) = 0;
  // The desktop session asks the application to end (logout, SIGTERM, SIGINT).
  virtual void on_end_requested() = 0;
  virtual void on_tray_menu(std::string_view item_id) = 0;
  virtual void on_tray_event(const TrayEvent& event) = 0;
  // A download starts: answer the destination; nothing means the download is cancelled (the
  // engine's own choice of folder is never taken).
  virtual std::optional<std::filesystem::path> on_download_started(
      const std::string& url, const std::filesystem::path& proposed) = 0;
  virtual void on_download_finished(const std::string& url, const DownloadEnd& end) = 0;
  // The engine's process behind a window's web view ended (crashed, or the system ended it):
  // answers the address the window loads again, or nothing when the window closes. Called once
  // the engine's own event has returned: the shell may close the window at once.
  virtual std::optional<std::string> on_web_process_ended(std::string_view label,
                                                          WebProcessEnd why) = 0;
  // A window's web view could not be made after the window itself was (a system that makes it
  // asynchronously learns of the failure only once the loop runs).
  virtual void on_web_view_failed(std::string_view label, const Error& error) = 0;
  // The application's last window is gone (destroyed, whatever closed it).
  virtual void on_last_window_closed() = 0;
  // The loop is about to end.
  virtual void on_exit() = 0;
};

}  // namespace orvanta
