#include "shells/linux/downloads_webkit.h"

#include <optional>

#include "base/edge.h"

namespace orvanta::linux_shell {
namespace {

std::string request_uri(WebKitDownload* download) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

// WebKitGTK 4.1 names destinations by file:// URI.
std::optional<std::filesystem::path> destination_path(WebKitDownload* download) {
  const gchar* uri = webkit_download_get_destination(download);
  if (!uri) return std::nullopt;
  GCharPtr path(g_filename_from_uri(uri, nullptr, nullptr));
  if (!path) return std::nullopt;
  return std::filesystem::path(path.get());
}

// What WebKit knows of the end. The announced length is the body's as sent: with a content
// encoding, WebKit counts the decoded bytes instead, so the two cannot be compared then.
DownloadEnd download_end(WebKitDownload* download, bool failed) {
  DownloadEnd end;
  end.final_path = destination_path(download);
  end.engine_succeeded = !failed;
  end.received = webkit_download_get_received_data_length(download);
  WebKitURIResponse* response = webkit_download_get_response(download);
  SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
  if (headers && soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
      !soup_message_headers_get_one(headers, "Content-Encoding")) {
    end.announced = soup_message_headers_get_content_length(headers);
  }
  return end;
}

}  // namespace

WebKitDownloads::WebKitDownloads(WebKitWebContext* context, AppEvents& events)
    : context_(context), events_(events) {
  started_handler_ =
      g_signal_connect(context_, "download-started", G_CALLBACK(on_download_started), this);
}

WebKitDownloads::~WebKitDownloads() {
  // Downloads still running may report later (WebKit cancels them as it shuts down): they must
  // not reach an application that is gone.
  g_signal_handler_disconnect(context_, started_handler_);
  for (auto& [download, running] : running_) g_signal_handlers_disconnect_by_data(download, this);
}

void WebKitDownloads::on_download_started(WebKitWebContext*, WebKitDownload* download,
                                          gpointer data) {
  auto* self = static_cast<WebKitDownloads*>(data);
  g_object_ref(download);
  self->running_[download] = Running{GObjectPtr<WebKitDownload>(download), request_uri(download)};
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), self);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), self);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), self);
}

gboolean WebKitDownloads::on_decide_destination(WebKitDownload* download, gchar* suggested,
                                                gpointer data) {
  auto* self = static_cast<WebKitDownloads*>(data);
  auto it = self->running_.find(download);
  if (it == self->running_.end()) return FALSE;
  // The address may have changed since the start (a redirect); the one reported now is the key
  // the end is reported under too.
  it->second.url = request_uri(download);
  gboolean decided = FALSE;
  at_edge("download destination", [&] {
    auto destination = self->events_.on_download_started(
        it->second.url, std::filesystem::path(suggested ? suggested : ""));
    if (!destination) return;
    GCharPtr uri(g_filename_to_uri(destination->c_str(), nullptr, nullptr));
    if (!uri) return;
    // The destination is in a folder made for this download alone; allow-overwrite stays off,
    // so should anything appear there meanwhile, WebKit fails the download rather than write.
    webkit_download_set_destination(download, uri.get());
    decided = TRUE;
  });
  if (!decided) {
    // Unanswered, WebKit would save in a folder of its own choosing; the core gave none.
    webkit_download_cancel(download);
    decided = TRUE;
  }
  return decided;
}

void WebKitDownloads::on_failed(WebKitDownload* download, GError*, gpointer data) {
  auto* self = static_cast<WebKitDownloads*>(data);
  // "finished" follows "failed"; the end is reported once, from there.
  if (auto it = self->running_.find(download); it != self->running_.end()) it->second.failed = true;
}

void WebKitDownloads::on_finished(WebKitDownload* download, gpointer data) {
  auto* self = static_cast<WebKitDownloads*>(data);
  auto it = self->running_.find(download);
  if (it == self->running_.end()) return;
  const std::string url = it->second.url;
  const DownloadEnd end = download_end(download, it->second.failed);
  g_signal_handlers_disconnect_by_data(download, self);
  // Our reference goes; WebKit holds its own while it emits this signal.
  self->running_.erase(it);
  at_edge("download finished", [&] { self->events_.on_download_finished(url, end); });
}

}  // namespace orvanta::linux_shell
