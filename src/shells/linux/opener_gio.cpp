#include "shells/linux/opener_gio.h"

#include <gio/gio.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ports/error.h"

namespace orvanta::linux_shell {

// What an asynchronous step carries to its callback: who to tell, and for a reveal the folder
// to fall back on.
struct OpenerStep {
  Opener::Done done;
  GObjectPtr<GCancellable> cancel;  // the opener's, cancelled when it goes
  std::string folder_uri;
};

namespace {

// GIO's error, or nothing when the launch was only cancelled (the opener is going: nobody waits).
std::optional<Status> outcome(GError* raw, std::string_view code, std::string_view step) {
  GErrorPtr error(raw);
  if (!error) return Status{};
  if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return std::nullopt;
  return Status{
      std::unexpected(Error{std::string(code), std::string(step) + ": " + error->message})};
}

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<OpenerStep> pending(static_cast<OpenerStep*>(data));
  GError* raw = nullptr;
  g_app_info_launch_default_for_uri_finish(result, &raw);
  if (auto status = outcome(raw, "open-failed", "g_app_info_launch_default_for_uri")) {
    pending->done(*status);
  }
}

void launch(const char* uri, std::unique_ptr<OpenerStep> pending) {
  GCancellable* cancel = pending->cancel.get();
  g_app_info_launch_default_for_uri_async(uri, nullptr, cancel, on_launched, pending.release());
}

void on_shown(GObject* bus, GAsyncResult* result, gpointer data) {
  std::unique_ptr<OpenerStep> pending(static_cast<OpenerStep*>(data));
  GError* raw = nullptr;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw));
  auto status = outcome(raw, "reveal-failed", "FileManager1.ShowItems");
  if (!status) return;
  if (*status) {
    pending->done(*status);
    return;
  }
  // No file manager that selects files: its folder opens in whatever handles folders.
  const std::string folder = pending->folder_uri;
  launch(folder.c_str(), std::move(pending));
}

}  // namespace

GioOpener::GioOpener(GDBusConnection* bus) : bus_(bus), cancel_(g_cancellable_new()) {}

std::unique_ptr<OpenerStep> GioOpener::pending(Done done, std::string folder_uri) const {
  return std::make_unique<OpenerStep>(OpenerStep{
      std::move(done), GObjectPtr<GCancellable>(G_CANCELLABLE(g_object_ref(cancel_.get()))),
      std::move(folder_uri)});
}

GioOpener::~GioOpener() { g_cancellable_cancel(cancel_.get()); }

void GioOpener::open(const std::string& url, Done done) {
  // A missing handler, or one that does not start, is known only once the launch has ended.
  launch(url.c_str(), pending(std::move(done), {}));
}

void GioOpener::reveal(const std::filesystem::path& file, Done done) {
  GObjectPtr<GFile> gfile(g_file_new_for_path(file.c_str()));
  GCharPtr uri(g_file_get_uri(gfile.get()));
  GObjectPtr<GFile> folder(g_file_get_parent(gfile.get()));
  GCharPtr folder_uri(folder ? g_file_get_uri(folder.get()) : nullptr);
  if (!folder_uri) {
    done(std::unexpected(Error{"reveal-failed", "the file has no folder"}));
    return;
  }
  auto step = pending(std::move(done), folder_uri.get());
  if (!bus_) {
    launch(folder_uri.get(), std::move(step));
    return;
  }
  // The freedesktop file-manager interface opens the folder with the file selected; the call
  // is asynchronous, so the loop never waits for the file manager.
  const gchar* uris[] = {uri.get(), nullptr};
  g_dbus_connection_call(bus_, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems",
                         g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                         cancel_.get(), on_shown, step.release());
}

}  // namespace orvanta::linux_shell
