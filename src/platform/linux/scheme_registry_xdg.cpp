/*
 * Makes the running program the user's default handler for a URL scheme. It writes a desktop
 * entry, loads it back through GIO and sets it as the default for the scheme's MIME type. The
 * order matters, because GIO can load the entry only once the file is on disk.
 */
#include "platform/linux/scheme_registry_xdg.h"

#include <gio/gdesktopappinfo.h>
#include <glib.h>

#include "base/atomic_file.h"
#include "platform/linux/desktop_entry.h"
#include "platform/linux/gobject_ptr.h"

namespace orvanta::linux_shell {

Status XdgSchemeRegistry::register_scheme(const std::string& scheme) {
  auto exe = running_executable();
  if (!exe) return std::unexpected(exe.error());
  const std::filesystem::path file = std::filesystem::path(g_get_user_data_dir()) / "applications" /
                                     (identifier_ + ".desktop");
  // For the scheme "demo" the last line reads "MimeType=x-scheme-handler/demo;". The desktop
  // replaces %u with the address being opened.
  const std::string entry = "[Desktop Entry]\nType=Application\nName=Orvanta Studio\nExec=" +
                            exec_argument(exe->string()) + " %u\nNoDisplay=true\nMimeType=" +
                            "x-scheme-handler/" + scheme + ";\n";
  if (auto written = write_file_atomically(file, entry); !written) return written;
  GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(file.c_str()));
  if (!info) return fail("scheme", "the handler entry does not load");
  const std::string type = "x-scheme-handler/" + scheme;
  GError* raw = nullptr;
  if (!g_app_info_set_as_default_for_type(G_APP_INFO(info.get()), type.c_str(), &raw)) {
    GErrorPtr error(raw);
    return fail("scheme", error ? error->message : "cannot set the default handler");
  }
  return {};
}

}  // namespace orvanta::linux_shell
