#include "platform/linux/opener_gio.h"

#include <gio/gio.h>

#include "platform/linux/gobject_ptr.h"

namespace orvanta::linux_shell {

Status GioOpener::open(const std::string& url) {
  g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr,
                                          +[](GObject*, GAsyncResult* result, gpointer) {
                                            // A missing handler is not reported to anyone.
                                            GError* error = nullptr;
                                            g_app_info_launch_default_for_uri_finish(result, &error);
                                            if (error) g_error_free(error);
                                          },
                                          nullptr);
  return {};
}

Status GioOpener::reveal(const std::filesystem::path& file) {
  GObjectPtr<GFile> gfile(g_file_new_for_path(file.c_str()));
  GCharPtr uri(g_file_get_uri(gfile.get()));
  // The freedesktop file-manager interface opens the folder with the file selected.
  if (!bus_) return fail("reveal", "no session bus");
  const gchar* uris[] = {uri.get(), nullptr};
  g_dbus_connection_call(bus_, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems",
                         g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                         nullptr, nullptr, nullptr);
  return {};
}

}  // namespace orvanta::linux_shell
