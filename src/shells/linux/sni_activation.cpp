#include "shells/linux/sni_activation.h"

#include "base/edge.h"

namespace orvanta::linux_shell {

// Shared by the bus worker thread (which reads only the immutable path) and the loop thread
// (which alone reads `on_activate` and `alive`).
struct SniActivation::Relay {
  std::string object_path;
  std::function<void()> on_activate;
  bool alive = true;
};

namespace {

bool is_activation(const char* member) {
  return g_strcmp0(member, "Activate") == 0 || g_strcmp0(member, "SecondaryActivate") == 0 ||
         g_strcmp0(member, "XAyatanaSecondaryActivate") == 0;
}

}  // namespace

std::string appindicator_object_path(const std::string& indicator_id) {
  // The library's rule: every character that is not an ASCII letter or digit becomes '_'.
  std::string path = "/org/ayatana/NotificationItem/";
  for (char c : indicator_id) path.push_back(g_ascii_isalnum(c) ? c : '_');
  return path;
}

std::unique_ptr<SniActivation> SniActivation::install(GDBusConnection* bus, std::string object_path,
                                                      std::function<void()> on_activate) {
  if (!bus) return nullptr;
  std::unique_ptr<SniActivation> self(new SniActivation());
  self->bus_.reset(G_DBUS_CONNECTION(g_object_ref(bus)));
  self->relay_ = std::make_shared<Relay>(Relay{std::move(object_path), std::move(on_activate)});
  // The filter runs on GDBus's worker thread and may still be running after removal; its own
  // reference to the relay is released by the destroy notify once GDBus is done with it.
  self->filter_id_ = g_dbus_connection_add_filter(
      self->bus_.get(), &SniActivation::filter, new std::shared_ptr<Relay>(self->relay_),
      +[](gpointer data) { delete static_cast<std::shared_ptr<Relay>*>(data); });
  return self;
}

SniActivation::~SniActivation() {
  relay_->alive = false;  // activations still queued for the loop become no-ops
  g_dbus_connection_remove_filter(bus_.get(), filter_id_);
}

GDBusMessage* SniActivation::filter(GDBusConnection* bus, GDBusMessage* message, gboolean incoming,
                                    gpointer data) {
  const Relay& relay = **static_cast<std::shared_ptr<Relay>*>(data);
  if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL ||
      g_strcmp0(relay.object_path.c_str(), g_dbus_message_get_path(message)) != 0) {
    return message;
  }
  const char* iface = g_dbus_message_get_interface(message);
  if (iface && g_strcmp0(iface, "org.kde.StatusNotifierItem") != 0) return message;
  const char* member = g_dbus_message_get_member(message);
  const bool activation = is_activation(member);
  if (!activation && g_strcmp0(member, "ProvideXdgActivationToken") != 0) return message;

  if (!(g_dbus_message_get_flags(message) & G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED)) {
    GObjectPtr<GDBusMessage> reply(g_dbus_message_new_method_reply(message));
    g_dbus_connection_send_message(bus, reply.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                   nullptr);
  }
  if (activation) {
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        +[](gpointer data) -> gboolean {
          Relay& relay = **static_cast<std::shared_ptr<Relay>*>(data);
          if (relay.alive) at_edge("tray activation", relay.on_activate);
          return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<Relay>(*static_cast<std::shared_ptr<Relay>*>(data)),
        +[](gpointer data) { delete static_cast<std::shared_ptr<Relay>*>(data); });
  }
  GObjectPtr<GDBusMessage> dropped(message);  // the library never sees it
  return nullptr;
}

}  // namespace orvanta::linux_shell
