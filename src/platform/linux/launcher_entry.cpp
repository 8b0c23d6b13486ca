/*
 * Broadcasts a number for the application's launcher as a D-Bus signal. The constructor derives
 * the application URI and the object path from the desktop id and connects to the session bus
 * once; update() then packs the count into a property dictionary and emits it over that
 * connection.
 */
#include "platform/linux/launcher_entry.h"

namespace orvanta::linux_shell {
namespace {

// Listeners match on the interface and member only; the path just has to be ours and valid.
std::string object_path_for(const std::string& desktop_id) {
  std::string path = "/com/canonical/unity/launcherentry/";
  // A D-Bus path element may hold only ASCII letters, digits and underscores, so
  // "art.velkaro.studio.desktop" ends up as "art_velkaro_studio_desktop".
  for (char c : desktop_id) path.push_back(g_ascii_isalnum(c) ? c : '_');
  return path;
}

}  // namespace

LauncherEntry::LauncherEntry(const std::string& desktop_id)
    : app_uri_("application://" + desktop_id),
      object_path_(object_path_for(desktop_id)),
      bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {}

Status LauncherEntry::update(std::uint32_t count) {
  // A failed connection in the constructor surfaces here, and on each later call too, since
  // nothing reconnects.
  if (!bus_) return fail("launcher", "no session bus");
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count));
  g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(count > 0));
  GError* raw = nullptr;
  if (!g_dbus_connection_emit_signal(bus_.get(), nullptr, object_path_.c_str(),
                                     "com.canonical.Unity.LauncherEntry", "Update",
                                     g_variant_new("(sa{sv})", app_uri_.c_str(), &properties),
                                     &raw)) {
    GErrorPtr error(raw);
    return fail("launcher", error ? error->message : "cannot emit the launcher update");
  }
  return {};
}

}  // namespace orvanta::linux_shell
