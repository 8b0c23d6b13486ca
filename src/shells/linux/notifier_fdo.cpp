/*
 * Sends desktop notifications over D-Bus without waiting for the server. The constructor asks for
 * the server's capabilities, and the reply, handled on a later turn of the main loop, settles
 * whether show escapes the body. Both kinds of call share one cancellable, which the destructor
 * cancels so that a late capabilities reply does not reach a destroyed notifier.
 */
#include "shells/linux/notifier_fdo.h"

#include <cstring>

#include "shells/linux/notification_markup.h"

namespace orvanta::linux_shell {
namespace {

// https://specifications.freedesktop.org/notification-spec/latest/protocol.html
constexpr const char* service = "org.freedesktop.Notifications";
constexpr const char* object_path = "/org/freedesktop/Notifications";
constexpr const char* interface = "org.freedesktop.Notifications";

// D-Bus strings must be valid UTF-8; the core already sends valid text, this only guards.
std::string valid_utf8(const std::string& text) {
  // With an explicit length a zero byte inside the text counts as invalid too, and is replaced
  // like any other bad byte.
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  GCharPtr fixed(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  return fixed.get();
}

void on_notified(GObject* bus, GAsyncResult* result, gpointer) {
  // Nothing to do with the id or the error; finishing frees the call.
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr));
}

}  // namespace

FdoNotifier::FdoNotifier(Attribution attribution, GDBusConnection* bus)
    : attribution_(std::move(attribution)), bus_(bus), cancellable_(g_cancellable_new()) {
  // With no bus there is nobody to ask, and show fails before body_markup_ matters.
  if (!bus_) return;
  g_dbus_connection_call(bus_, service, object_path, interface, "GetCapabilities", nullptr,
                         G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(),
                         &FdoNotifier::on_capabilities, this);
}

FdoNotifier::~FdoNotifier() { g_cancellable_cancel(cancellable_.get()); }

void FdoNotifier::on_capabilities(GObject* bus, GAsyncResult* result, gpointer self) {
  GError* raw = nullptr;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw));
  GErrorPtr error(raw);
  // Cancelled means the notifier is gone: `self` must not be touched.
  if (!reply) return;
  GVariantIter* raw_caps = nullptr;
  g_variant_get(reply.get(), "(as)", &raw_caps);
  const GVariantIterPtr caps(raw_caps);
  bool markup = false;
  const gchar* cap = nullptr;
  // "&s" lends a pointer into the reply, so cap needs no freeing and is valid only while reply
  // lives.
  while (g_variant_iter_loop(caps.get(), "&s", &cap))
    markup = markup || std::strcmp(cap, "body-markup") == 0;
  static_cast<FdoNotifier*>(self)->body_markup_ = markup;
}

Status FdoNotifier::show(const Notification& notification) {
  if (!bus_) return fail("notifications", "no session bus");
  std::string body = notification.body ? valid_utf8(*notification.body) : std::string();
  // Escaping comes after the UTF-8 repair and covers the body only: "a < b" is sent as "a &lt; b",
  // while the title goes out unescaped.
  if (body_markup_) body = escape_body_markup(body);

  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                        g_variant_new_string(attribution_.desktop_entry.c_str()));
  const gchar* const no_actions[] = {nullptr};
  // g_variant_new copies the strings and consumes the hints builder, so the temporaries may end
  // here. The 0 replaces no earlier notification, and -1 leaves the expiry to the server.
  GVariant* params = g_variant_new(
      "(susss^asa{sv}i)", attribution_.app_name.c_str(), 0u, attribution_.app_icon.c_str(),
      valid_utf8(notification.title).c_str(), body.c_str(), no_actions, &hints, -1);
  // The call takes over the floating params; on_notified gets no pointer to this object, so it may
  // run after the notifier is gone.
  g_dbus_connection_call(bus_, service, object_path, interface, "Notify", params,
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(),
                         on_notified, nullptr);
  return {};
}

}  // namespace orvanta::linux_shell
