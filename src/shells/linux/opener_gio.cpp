#include "shells/linux/opener_gio.h"

#include <gio/gio.h>

#include <memory>
#include <string>

#include "shells/linux/gobject_ptr.h"

namespace orvanta::linux_shell {

Status GioOpener::open(const std::string& url) {
  g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr,
                                          +[](GObject*, GAsyncResult* result, gpointer) {
                                            // A missing handler is not reported to anyone.
                                            GError* raw = nullptr;
                                            g_app_info_launch_default_for_uri_finish(result, &raw);
                                            GErrorPtr error(raw);
                                          },
                                          nullptr);
  return {};
}

namespace {

// What a reveal needs across its asynchronous steps.
struct Reveal {
  std::string file_uri;
  std::string folder_uri;
};

void open_folder(const std::string& folder_uri) {
  if (folder_uri.empty()) return;
  g_app_info_launch_default_for_uri_async(folder_uri.c_str(), nullptr, nullptr,
                                          +[](GObject*, GAsyncResult* result, gpointer) {
                                            GError* raw = nullptr;
                                            g_app_info_launch_default_for_uri_finish(result, &raw);
                                            GErrorPtr error(raw);
                                          },
                                          nullptr);
}

void on_shown(GObject* bus, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  GError* raw = nullptr;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw));
  GErrorPtr error(raw);
  if (reply) return;
  // No file manager that selects files: its folder opens in whatever handles folders.
  open_folder(reveal->folder_uri);
}

}  // namespace

Status GioOpener::reveal(const std::filesystem::path& file) {
  GObjectPtr<GFile> gfile(g_file_new_for_path(file.c_str()));
  GCharPtr uri(g_file_get_uri(gfile.get()));
  GObjectPtr<GFile> folder(g_file_get_parent(gfile.get()));
  GCharPtr folder_uri(folder ? g_file_get_uri(folder.get()) : nullptr);
  auto reveal = std::make_unique<Reveal>(Reveal{uri.get(), folder_uri ? folder_uri.get() : ""});
  if (!bus_) {
    open_folder(reveal->folder_uri);
    return {};
  }
  // The freedesktop file-manager interface opens the folder with the file selected; the call
  // is asynchronous, so the loop never waits for the file manager.
  const gchar* uris[] = {reveal->file_uri.c_str(), nullptr};
  g_dbus_connection_call(bus_, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems",
                         g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                         nullptr, on_shown, reveal.release());
  return {};
}

}  // namespace orvanta::linux_shell
