#include "shells/linux/launcher_entry.h"

namespace orvanta::linux_shell {
namespace {

constexpr guint emit_delay_ms = 16;

// Listeners match on the interface and member only; the path just has to be ours and valid.
std::string object_path_for(const std::string& desktop_id) {
  std::string path = "/com/canonical/unity/launcherentry/";
  for (char c : desktop_id) path.push_back(g_ascii_isalnum(c) ? c : '_');
  return path;
}

}  // namespace

LauncherEntry::LauncherEntry(const std::string& desktop_id, GDBusConnection* bus)
    : app_uri_("application://" + desktop_id),
      object_path_(object_path_for(desktop_id)),
      bus_(bus) {}

LauncherEntry::~LauncherEntry() = default;

Status LauncherEntry::update(std::uint32_t count) {
  if (!bus_) return fail("launcher", "no session bus");
  pending_ = count;
  if (!emit_source_) {
    emit_source_ = GSourceId(g_timeout_add(
        emit_delay_ms,
        +[](gpointer data) -> gboolean {
          auto* self = static_cast<LauncherEntry*>(data);
          self->emit_source_.forget();
          self->emit();
          return G_SOURCE_REMOVE;
        },
        this));
  }
  return {};
}

void LauncherEntry::emit() {
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(pending_));
  g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(pending_ > 0));
  // Emitting only queues a message on the connection; a failure (bus gone) is dropped.
  g_dbus_connection_emit_signal(bus_, nullptr, object_path_.c_str(),
                                "com.canonical.Unity.LauncherEntry", "Update",
                                g_variant_new("(sa{sv})", app_uri_.c_str(), &properties), nullptr);
}

}  // namespace orvanta::linux_shell
