// Recording fakes of the ports. Every call appends a line to one shared journal, so a test can
// assert the calls made and their order, and each fake can be told to fail.
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/log.h"
#include "ports/autostart.h"
#include "ports/folders.h"
#include "ports/log.h"
#include "ports/notifier.h"
#include "ports/opener.h"
#include "ports/random.h"
#include "ports/scheme_registry.h"
#include "ports/window_shell.h"

namespace orvanta::testing {

using Journal = std::vector<std::string>;

// The same error from each fake that is told to fail, so a test can recognise it by its text.
inline Error fake_error() { return Error{"fake", "fake failure"}; }

// Every line the core logs while it is installed (InstalledLog, or the start sequence).
class RecordingLog final : public Log {
 public:
  // Owns its strings, because the views passed to write() need not outlive the call.
  struct Line {
    LogLevel level;
    std::string component;
    std::string text;
  };
  void write(LogLevel level, std::string_view component, std::string_view text) override {
    std::lock_guard lock(mutex_);
    lines_.push_back({level, std::string(component), std::string(text)});
  }
  // Returns a copy made under the lock, so a test can walk it while another thread still logs.
  std::vector<Line> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Whether a line of `component` at `level` contains `part`.
  bool has(LogLevel level, std::string_view component, std::string_view part) {
    // Level and component must be equal; only the text is matched by a part of it.
    std::lock_guard lock(mutex_);
    return std::ranges::any_of(lines_, [&](const Line& line) {
      return line.level == level && line.component == component &&
             line.text.find(part) != std::string::npos;
    });
  }

 private:
  std::mutex mutex_;
  std::vector<Line> lines_;
};

// A window's geometry as a window system would hold it. Its calls go to its own list rather
// than the shared journal, so tests of other features need not list them.
class FakePlacement final : public WindowPlacement {
 public:
  // The questions answer from the public fields below, which a test may also set directly without
  // a call being listed.
  Result<PixelSize> inner_size() override { return ask("inner_size", size); }
  Result<ScreenPoint> outer_position() override { return ask("outer_position", position); }
  Result<bool> is_maximised() override { return ask("is_maximised", maximised); }
  Result<bool> is_minimised() override { return ask("is_minimised", minimised); }
  Result<bool> is_decorated() override { return ask("is_decorated", decorated); }
  Result<bool> is_fullscreen() override { return ask("is_fullscreen", fullscreen); }
  Result<bool> is_page_fullscreen() override { return ask("is_page_fullscreen", page_fullscreen); }
  Status set_decorated(bool on) override {
    return change("set_decorated " + std::string(on ? "true" : "false"), [&] { decorated = on; });
  }
  // Listed with its values, as in "set_outer_position 300,120"; fail_on names it by the first word
  // only.
  Status set_outer_position(ScreenPoint p) override {
    return change("set_outer_position " + std::to_string(p.x) + "," + std::to_string(p.y),
                  [&] { position = p; });
  }
  Status set_inner_size(PixelSize s) override {
    return change("set_inner_size " + std::to_string(s.width) + "x" + std::to_string(s.height),
                  [&] { size = s; });
  }
  // Nothing in this class clears the flag again, and the size stays as it was; a test that needs
  // either sets the field.
  Status maximise() override {
    return change("maximise", [&] { maximised = true; });
  }
  Status set_fullscreen(bool on) override {
    return change("set_fullscreen " + std::string(on ? "true" : "false"), [&] { fullscreen = on; });
  }
  Result<std::vector<Monitor>> monitors() override { return ask("monitors", monitor_list); }

  PixelSize size{1320, 840};
  ScreenPoint position{300, 120};
  bool maximised = false;
  bool minimised = false;
  bool decorated = true;
  bool fullscreen = false;
  bool page_fullscreen = false;
  // One monitor with a panel along its top.
  std::vector<Monitor> monitor_list{{{0, 0, 1920, 1080}, {0, 32, 1920, 1048}}};
  std::vector<std::string> calls;
  std::string fail_on;  // the call (its first word) that fails; "" for none
  // When set, the changes (not the questions) also go to this journal, for tests of order.
  Journal* journal = nullptr;

 private:
  template <class T>
  Result<T> ask(const std::string& call, const T& value) {
    // Listed before the failure is decided, so a failed question appears in the list too.
    calls.push_back(call);
    if (call == fail_on) return std::unexpected(fake_error());
    return value;
  }
  template <class Fn>
  Status change(const std::string& call, Fn&& apply) {
    // The call is noted before it can fail, so a test sees attempts as well as successes.
    calls.push_back(call);
    if (journal) journal->push_back("placement " + call);
    // Cuts the values off: "set_inner_size 800x600" is compared as "set_inner_size". A call
    // without a space, such as "maximise", is compared whole, as find then gives npos.
    if (call.substr(0, call.find(' ')) == fail_on) return std::unexpected(fake_error());
    // Runs only on success, so a failed change leaves the geometry as it was.
    apply();
    return {};
  }
};

// A window that writes its commands to the journal as "window.<label> <call>", while the questions
// about focus and visibility leave no line. It keeps a reference to the journal, which must
// outlive it.
class FakeWindow final : public Window {
 public:
  FakeWindow(Journal& journal, std::string label) : journal_(journal), label_(std::move(label)) {}
  std::string_view label() const override { return label_; }
  Status show() override { return record("show", fail_show); }
  Status hide() override { return record("hide", fail_hide); }
  // Does not set `focused`; a test decides what is_focused() answers.
  Status focus() override { return record("focus", false); }
  Status unminimise() override { return record("unminimise", false); }
  Result<bool> is_focused() override {
    if (focus_query_fails) return std::unexpected(fake_error());
    return focused;
  }
  Result<bool> is_visible() override { return visible; }
  Status request_attention() override { return record("attention", fail_attention); }
  Status set_taskbar_badge(std::uint32_t count, const RgbaImage* overlay) override {
    // Copies the image, since the caller's pointer may end with the call. A null overlay clears
    // the copy, and both happen even when the call is told to fail.
    last_overlay = overlay ? std::optional<RgbaImage>(*overlay) : std::nullopt;
    // A count of 3 with an overlay is journalled as "taskbar-badge 3 overlay".
    return record("taskbar-badge " + std::to_string(count) + (overlay ? " overlay" : ""),
                  fail_badge);
  }
  Status navigate(const std::string& url) override { return record("navigate " + url, false); }
  WindowPlacement& placement() override { return geometry; }

  FakePlacement geometry;
  bool focused = false;
  bool focus_query_fails = false;
  bool visible = true;
  bool fail_show = false;
  bool fail_hide = false;
  bool fail_attention = false;
  bool fail_badge = false;
  std::optional<RgbaImage> last_overlay;

 private:
  // Journals first, then applies, then fails, so a failing show or hide is seen in the journal but
  // leaves `visible` unchanged.
  Status record(const std::string& call, bool fails) {
    journal_.push_back("window." + label_ + " " + call);
    if (call == "show" && !fails) visible = true;
    if (call == "hide" && !fails) visible = false;
    if (fails) return std::unexpected(fake_error());
    return {};
  }
  Journal& journal_;
  std::string label_;
};

// Journals each change before it can fail. The icon and tooltip hold the last values that were
// accepted, not the last ones tried.
class FakeTray final : public Tray {
 public:
  explicit FakeTray(Journal& journal, TraySpec spec) : spec(std::move(spec)), journal_(journal) {}
  Status set_icon(const RgbaImage& image) override {
    journal_.push_back("tray.icon " + std::to_string(image.width) + "x" +
                       std::to_string(image.height));
    if (fails) return std::unexpected(fake_error());
    icon = image;
    return {};
  }
  Status set_tooltip(const std::string& text) override {
    journal_.push_back("tray.tooltip " + text);
    if (fails) return std::unexpected(fake_error());
    tooltip = text;
    return {};
  }
  // Keeps no state of its own: the journal line is the only trace of the checked value.
  Status set_checked(const std::string& id, bool checked) override {
    journal_.push_back("tray.checked " + id + " " + (checked ? "true" : "false"));
    if (fails) return std::unexpected(fake_error());
    return {};
  }
  bool has_host() override { return host; }
  TraySpec spec;
  std::optional<RgbaImage> icon;
  std::string tooltip;
  bool fails = false;  // every call fails (after being journalled)
  bool host = true;    // a tray area shows the icon

 private:
  Journal& journal_;
};

// Owns the windows and the one tray and hands out plain pointers to them. Such a pointer ends with
// the shell, or earlier when a window of the same label or another tray takes its place.
class FakeWindowShell final : public WindowShell {
 public:
  explicit FakeWindowShell(Journal& journal) : journal_(journal) {}

  Window* find_window(std::string_view label) override {
    auto it = windows.find(std::string(label));
    return it == windows.end() ? nullptr : it->second.get();
  }
  Result<Window*> create_main_window(const MainWindowSpec& spec) override {
    journal_.push_back("shell.create_main_window");
    // Fails before anything is stored, so last_spec and the windows stay as they were.
    if (fail_create_window) return std::unexpected(fake_error());
    last_spec = spec;
    // Creating a label a second time destroys the earlier window, and pointers to it dangle.
    auto& slot = windows[spec.label];
    slot = std::make_unique<FakeWindow>(journal_, spec.label);
    slot->visible = spec.visible;
    // Passes on the journal so that moves and sizes are ordered among the other calls; it must be
    // asked for before the window is created.
    if (journal_placement) slot->geometry.journal = &journal_;
    return slot.get();
  }
  Result<Tray*> create_tray(const TraySpec& spec) override {
    journal_.push_back("shell.create_tray " + spec.id);
    if (fail_create_tray) return std::unexpected(fake_error());
    tray = std::make_unique<FakeTray>(journal_, spec);
    // The image given at creation counts as the icon without a "tray.icon" line in the journal.
    if (spec.image) tray->icon = *spec.image;
    return tray.get();
  }
  Tray* find_tray(std::string_view id) override {
    return tray && tray->spec.id == id ? tray.get() : nullptr;
  }
  const RgbaImage* default_window_icon() override { return icon ? &*icon : nullptr; }
  // Returns to the caller, unlike a real end of the process, so the code after the call still runs
  // in a test.
  void exit(int code) override {
    journal_.push_back("shell.exit " + std::to_string(code));
    if (on_exit) on_exit(code);
  }
  // Only queued: nothing runs until the test takes the tasks out and calls them, which lets it
  // look at the state in between.
  void post(std::function<void()> task) override { posted.push_back(std::move(task)); }

  // The downcast holds because the map stores nothing but FakeWindow; without a main window the
  // result is null.
  FakeWindow* main() { return static_cast<FakeWindow*>(find_window("main")); }
  // Adds a window without going through creation (a pop-up, or a main window for a test).
  FakeWindow& add_window(const std::string& label) {
    // Replaces a window of the same label, and writes no journal line.
    auto& slot = windows[label];
    slot = std::make_unique<FakeWindow>(journal_, label);
    return *slot;
  }

  std::map<std::string, std::unique_ptr<FakeWindow>> windows;
  std::unique_ptr<FakeTray> tray;
  std::optional<RgbaImage> icon;
  std::optional<MainWindowSpec> last_spec;
  std::vector<std::function<void()>> posted;
  // Runs inside exit(), so a test can see the state the application left at that moment.
  std::function<void(int)> on_exit;
  bool fail_create_window = false;
  bool fail_create_tray = false;
  bool journal_placement = false;  // created windows journal their placement changes

 private:
  Journal& journal_;
};

class FakeNotifier final : public Notifier {
 public:
  explicit FakeNotifier(Journal& journal) : journal_(journal) {}
  Status show(const Notification& n) override {
    // Kept before the failure is decided, so `shown` also holds notifications that were refused.
    shown.push_back(n);
    journal_.push_back("notify " + n.title + (n.body ? " | " + *n.body : ""));
    if (fails) return std::unexpected(fake_error());
    return {};
  }
  std::vector<Notification> shown;
  bool fails = false;

 private:
  Journal& journal_;
};

// Answers through the callback, at once or when finish_later() runs. Only open() adds to `opened`;
// a reveal is found in the journal alone.
class FakeOpener final : public Opener {
 public:
  explicit FakeOpener(Journal& journal) : journal_(journal) {}
  void open(const std::string& url, Done done) override {
    opened.push_back(url);
    journal_.push_back("open " + url);
    answer(std::move(done));
  }
  void reveal(const std::filesystem::path& file, Done done) override {
    journal_.push_back("reveal " + file.string());
    answer(std::move(done));
  }
  // Answers what `later` kept, as a launch in the background ends.
  void finish_later() {
    // Takes the list out first, so a callback that opens something else adds to a new list and
    // does not disturb this loop. The outcome is asked for here, so `fails` may be set after the
    // call was made.
    for (auto& done : std::exchange(pending_, {})) done(outcome());
  }
  std::vector<std::string> opened;
  bool fails = false;
  bool later = false;  // the system answers once finish_later() runs, not at once

 private:
  Status outcome() const {
    if (fails) return std::unexpected(fake_error());
    return {};
  }
  void answer(Done done) {
    if (later) {
      pending_.push_back(std::move(done));
    } else {
      // Runs the callback before open() or reveal() has returned, so the caller must be ready for
      // it by then.
      done(outcome());
    }
  }
  Journal& journal_;
  std::vector<Done> pending_;
};

// Asking and switching fail separately, so a test can have a readable state that cannot be
// changed, or the reverse.
class FakeAutostart final : public Autostart {
 public:
  explicit FakeAutostart(Journal& journal) : journal_(journal) {}
  Result<bool> is_enabled() override {
    journal_.push_back("autostart.ask");
    if (ask_fails) return std::unexpected(fake_error());
    return enabled;
  }
  Status enable() override {
    journal_.push_back("autostart.enable");
    if (switch_fails) return std::unexpected(fake_error());
    // Reached only on success; a refused switch leaves the state that is_enabled() reports.
    enabled = true;
    return {};
  }
  Status disable() override {
    journal_.push_back("autostart.disable");
    if (switch_fails) return std::unexpected(fake_error());
    enabled = false;
    return {};
  }
  bool enabled = false;
  bool ask_fails = false;
  bool switch_fails = false;

 private:
  Journal& journal_;
};

// Folders inside a fresh temporary directory, removed with the fake.
class FakeFolders final : public Folders {
 public:
  FakeFolders();
  ~FakeFolders() override;
  Result<std::filesystem::path> data_dir() override {
    if (data_fails) return std::unexpected(fake_error());
    // Only the root exists at first; this folder and Downloads are named but not created.
    return root / "data";
  }
  Result<std::filesystem::path> downloads_dir() override {
    if (downloads_fails) return std::unexpected(fake_error());
    return root / "Downloads";
  }
  std::filesystem::path root;
  bool data_fails = false;
  bool downloads_fails = false;
};

class FakeSchemeRegistry final : public SchemeRegistry {
 public:
  explicit FakeSchemeRegistry(Journal& journal) : journal_(journal) {}
  // Remembers no schemes: a repeated registration succeeds again and adds another line.
  Status register_scheme(const std::string& scheme) override {
    journal_.push_back("scheme.register " + scheme);
    if (fails) return std::unexpected(fake_error());
    return {};
  }
  bool fails = false;

 private:
  Journal& journal_;
};

// Deterministic bytes: those of `script` first, then 0, 1, 2, ... so expected verifiers can be
// computed in a test.
class FakeRandom final : public Random {
 public:
  // With a script of 9, 8 a request for four bytes gives 9, 8, 0, 1, and the next request goes on
  // at 2. When told to fail it leaves `out` and the sequence untouched.
  Status fill(std::span<std::uint8_t> out) override {
    if (fails) return std::unexpected(fake_error());
    for (auto& b : out) {
      if (!script.empty()) {
        b = script.front();
        script.erase(script.begin());
      } else {
        // The counter is one byte wide, so 0 follows 255.
        b = next++;
      }
    }
    return {};
  }
  std::vector<std::uint8_t> script;
  std::uint8_t next = 0;
  bool fails = false;
};

}  // namespace orvanta::testing
