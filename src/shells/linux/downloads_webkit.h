// Translates WebKit's downloads into the application's two download events. Every download of
// the web context is ours: the main web view's and those of the pop-ups it opened (which share
// its context). WebKit writes the file in its network process, so nothing here waits.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <string>

#include "ports/app_events.h"
#include "shells/linux/gobject_ptr.h"

namespace orvanta::linux_shell {

class WebKitDownloads {
 public:
  WebKitDownloads(WebKitWebContext* context, AppEvents& events);
  ~WebKitDownloads();
  WebKitDownloads(const WebKitDownloads&) = delete;
  WebKitDownloads& operator=(const WebKitDownloads&) = delete;

 private:
  struct Running {
    GObjectPtr<WebKitDownload> download;  // kept alive until it has reported its end
    std::string url;                      // as the start was reported, so the end matches it
    bool failed = false;
  };

  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
  static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer self);
  static void on_failed(WebKitDownload* download, GError*, gpointer self);
  static void on_finished(WebKitDownload* download, gpointer self);

  WebKitWebContext* context_;
  AppEvents& events_;
  gulong started_handler_ = 0;
  std::map<WebKitDownload*, Running> running_;
};

}  // namespace orvanta::linux_shell
