// A GTK window holding one WebKitWebView: the main window, or a pop-up the web view opened.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "ports/app_events.h"
#include "shells/linux/gobject_ptr.h"
#include "shells/linux/upload_pool_x11.h"
#include "shells/linux/window_placement_gtk.h"
#include "ports/window.h"
#include "ports/window_shell.h"

namespace orvanta::linux_shell {

class WebWindow;

// What a window needs from the shell that owns it.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  virtual AppEvents& events() = 0;
  virtual WebKitWebContext* web_context() = 0;
  // A pop-up the main web view is allowed to open; the host owns it.
  virtual WebKitWebView* adopt_popup(WebKitWebView* related) = 0;
  virtual void on_window_destroyed(WebWindow* window) = 0;
  virtual Status set_launcher_count(std::uint32_t count) = 0;
  // The label of the window whose web view has this page id, or "" when there is none.
  virtual std::string label_of_page(guint64 page_id) = 0;
  // The activation token of the second start being handled, once; "" otherwise.
  virtual std::string take_activation_token() = 0;
};

class WebWindow final : public Window {
 public:
  // The main window: page script, navigation rules, close handling.
  static std::unique_ptr<WebWindow> create_main(WindowHost& host, const MainWindowSpec& spec,
                                                const std::string& start_url,
                                                const RgbaImage* icon);
  // A pop-up: no page script, no commands granted, the web view's own navigation.
  static std::unique_ptr<WebWindow> create_popup(WindowHost& host, std::string label,
                                                 WebKitWebView* related, const RgbaImage* icon);
  ~WebWindow() override;

  std::string_view label() const override { return label_; }
  Status show() override;
  Status hide() override;
  Status focus() override;
  Status unminimise() override;
  Result<bool> is_focused() override;
  Result<bool> is_visible() override;
  Status request_attention() override;
  Status set_taskbar_badge(std::uint32_t count, const RgbaImage* overlay) override;
  Status navigate(const std::string& url) override;
  WindowPlacement& placement() override { return *placement_; }

  WebKitWebView* web_view() const { return web_view_; }
  GtkWindow* gtk_window() const { return window_; }
  // Test builds: writes a snapshot of the web view as PNG, then calls `done(ok)`.
  void snapshot(std::string path, std::function<void(bool)> done);

 private:
  WebWindow(WindowHost& host, std::string label, bool is_main);
  void build(const MainWindowSpec* spec, WebKitWebView* related, const RgbaImage* icon);

  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
  static gboolean on_user_message(WebKitWebView*, WebKitUserMessage*, gpointer);
  static void on_navigation_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                    gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_web_view_close(WebKitWebView*, gpointer self);
  static void on_ready_to_show(WebKitWebView*, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                        gpointer self);
  void after_web_process_ended(WebProcessEnd why);

  WindowHost& host_;
  std::string label_;
  bool is_main_;
  GtkWindow* window_ = nullptr;        // owned by GTK's toplevel list until destroyed
  WebKitWebView* web_view_ = nullptr;  // owned by the window
  GObjectPtr<WebKitUserContentManager> content_;
  std::unique_ptr<GtkPlacement> placement_;
  UploadPoolReserve upload_pool_;  // used by the main window only
  // The step after the web process ended, once WebKit's signal has returned.
  GSourceId recovery_source_;
  WebProcessEnd process_end_ = WebProcessEnd::ended;
  bool destroyed_ = false;
};

}  // namespace orvanta::linux_shell
