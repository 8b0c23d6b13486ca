/*
 * Opens addresses and shows files in their folder through GIO without blocking the main loop. A
 * reveal is a chain of callbacks: get the session bus, ask the file manager to show the item and,
 * if either step fails, open the containing folder instead. One heap-allocated state travels along
 * the chain, owned by the step that is running. The success returned to the caller means only that
 * the request was started.
 */
#include "platform/linux/opener_gio.h"

#include <gio/gio.h>

#include <memory>
#include <string>

#include "platform/linux/gobject_ptr.h"

namespace orvanta::linux_shell {

Status GioOpener::open(const std::string& url) {
  g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr,
                                          +[](GObject*, GAsyncResult* result, gpointer) {
                                            // A missing handler is not reported to anyone.
                                            GError* error = nullptr;
                                            // The finish call is what yields the launch's error,
                                            // and that error belongs to this callback, which has
                                            // to free it.
                                            g_app_info_launch_default_for_uri_finish(result, &error);
                                            if (error) g_error_free(error);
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
                                            GError* error = nullptr;
                                            g_app_info_launch_default_for_uri_finish(result, &error);
                                            if (error) g_error_free(error);
                                          },
                                          nullptr);
}

void on_shown(GObject* bus, GAsyncResult* result, gpointer data) {
  // Takes back the ownership released by on_bus(), so the state is freed on both ways out.
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw);
  GErrorPtr error(raw);
  // Only the presence of a reply matters: null means the call failed, for example because no such
  // service is on the bus.
  if (reply) {
    g_variant_unref(reply);
    return;
  }
  // No file manager that selects files: its folder opens in whatever handles folders.
  open_folder(reveal->folder_uri);
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  // Owns the state from here on; the early return frees it, while the D-Bus call below passes it
  // on to on_shown().
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  GError* raw = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_finish(result, &raw));
  GErrorPtr error(raw);
  if (!bus) {
    open_folder(reveal->folder_uri);
    return;
  }
  // The "^as" part of the format reads a null-terminated array of strings, so the closing nullptr
  // is required. The "s" after it takes the empty string.
  const gchar* uris[] = {reveal->file_uri.c_str(), nullptr};
  // The freedesktop file-manager interface opens the folder with the file selected.
  g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems",
                         g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                         nullptr, on_shown, reveal.release());
}

}  // namespace

Status GioOpener::reveal(const std::filesystem::path& file) {
  GObjectPtr<GFile> gfile(g_file_new_for_path(file.c_str()));
  GCharPtr uri(g_file_get_uri(gfile.get()));
  GObjectPtr<GFile> folder(g_file_get_parent(gfile.get()));
  GCharPtr folder_uri(folder ? g_file_get_uri(folder.get()) : nullptr);
  // A file without a parent, such as "/", gives a null folder URI. It is stored as an empty
  // string, which open_folder() takes as nothing to open. The state belongs to on_bus() once the
  // bus has been requested.
  auto* reveal = new Reveal{uri.get(), folder_uri ? folder_uri.get() : ""};
  // Every step is asynchronous: the loop never waits for the bus or the file manager.
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, reveal);
  return {};
}

}  // namespace orvanta::linux_shell
