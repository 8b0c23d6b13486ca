#include "shells/linux/tray_indicator.h"

#include "shells/linux/xembed_tray.h"

#include <libdbusmenu-glib/server.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <utility>

#include "base/edge.h"
#include "base/text.h"
#include "base/text_direction.h"
#include "shells/linux/icon.h"
#include "shells/linux/tray_icon_files.h"

namespace orvanta::linux_shell {
namespace {

// Icon writes wait this long for more changes, so a storm of counts costs one write a frame.
constexpr guint flush_delay_ms = 16;
// The newest icon and the one before it stay on disk: a host that saw the previous name a
// moment ago can still load it.
constexpr std::size_t icons_kept = 2;

bool is_ours(const std::filesystem::path& dir, bool require_private) {
  struct stat st {};
  return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (!require_private || (st.st_mode & 077) == 0);
}

// $XDG_RUNTIME_DIR/<app_id>/tray-<profile> (or the same under /tmp/orvanta-<uid> when the
// runtime folder is missing or not ours), usable by this user only: nobody else may swap our
// icon. The runtime folder is emptied at logout, so icons from a crashed run do not outlive the
// session.
std::optional<std::filesystem::path> private_icon_folder(std::string_view app_id,
                                                         const std::filesystem::path& data_dir) {
  std::filesystem::path base;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime && runtime[0] == '/' && is_ours(runtime, true)) {
    base = runtime;
  } else {
    base = "/tmp/orvanta-" + std::to_string(::getuid());
    ::mkdir(base.c_str(), 0700);
    if (!is_ours(base, true)) return std::nullopt;
  }
  const auto app_dir = base / std::string(app_id);
  const auto dir = app_dir / tray_icon_folder_name(data_dir);
  g_mkdir_with_parents(dir.c_str(), 0700);
  for (const auto& level : {app_dir, dir}) {
    if (!is_ours(level, false) || ::chmod(level.c_str(), 0700) != 0) return std::nullopt;
  }
  return dir;
}

// A menu label as GTK's mnemonic text that shows it unchanged: each underscore doubled, so none
// marks a mnemonic. dbusmenu exports a plain label by doubling its underscores with a regular
// expression compiled for each item, which pulls much of pcre2 into memory at start; a mnemonic
// label is exported as it stands, and reads the same.
std::string literal_mnemonic(std::string label) {
  replace_all(label, "_", "__");
  return label;
}

DbusmenuTextDirection dbusmenu_direction(TextDirection direction) {
  switch (direction) {
    case TextDirection::right_to_left:
      return DBUSMENU_TEXT_DIRECTION_RTL;
    case TextDirection::left_to_right:
      return DBUSMENU_TEXT_DIRECTION_LTR;
    case TextDirection::neutral:
      break;
  }
  return DBUSMENU_TEXT_DIRECTION_NONE;
}

bool same_image(const RgbaImage& a, const RgbaImage& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// The library's own XEmbed fallback, kept when ours takes its place in the indicator class.
GtkStatusIcon* (*library_fallback)(AppIndicator*) = nullptr;
void (*library_unfallback)(AppIndicator*, GtkStatusIcon*) = nullptr;
constexpr char tray_key[] = "orvanta-tray";

GtkStatusIcon* fallback_hook(AppIndicator* indicator) {
  auto* tray = static_cast<IndicatorTray*>(g_object_get_data(G_OBJECT(indicator), tray_key));
  if (tray) return tray->on_fallback();
  return library_fallback ? library_fallback(indicator) : nullptr;
}

}  // namespace

Result<std::unique_ptr<IndicatorTray>> IndicatorTray::create(const TraySpec& spec,
                                                             AppEvents& events,
                                                             std::string_view app_id,
                                                             const std::filesystem::path& data_dir,
                                                             GDBusConnection* bus) {
  std::unique_ptr<IndicatorTray> tray(new IndicatorTray(events, spec.id));
  if (auto dir = private_icon_folder(app_id, data_dir)) {
    tray->icon_dir_ = *dir;
    remove_tray_icons(*dir);
  }
  // The indicator needs some icon name to appear at all; without our image, the theme's icon
  // for the application is the best there is.
  tray->icon_name_ = std::string(app_id);
  if (spec.image) {
    if (auto name = tray->write_icon(*spec.image)) {
      tray->icon_name_ = *name;
      tray->shown_ = *spec.image;
    }
  }
  tray->tooltip_ = spec.tooltip;

  // Without a StatusNotifier host the library falls back to a GtkStatusIcon, an XEmbed window
  // that exists only on X11: elsewhere it hands GTK a status icon where a widget belongs, and
  // GTK complains on every try. There is no such tray to fall back to, so none is tried. On X11
  // the fallback goes through on_fallback, which builds the icon only for a tray that runs.
  const GTypeClassRef class_ref(g_type_class_ref(APP_INDICATOR_TYPE));
  auto* klass = static_cast<AppIndicatorClass*>(class_ref.get());
  if (!x11_display()) {
    klass->fallback = nullptr;
    klass->unfallback = nullptr;
  } else if (klass->fallback != &fallback_hook) {
    library_fallback = klass->fallback;
    library_unfallback = klass->unfallback;
    klass->fallback = &fallback_hook;
  }

  const std::string indicator_id = std::string(app_id) + "-" + spec.id;
  tray->indicator_.reset(app_indicator_new_with_path(
      indicator_id.c_str(), tray->icon_name_.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
      tray->icon_dir_.empty() ? nullptr : tray->icon_dir_.c_str()));
  if (!tray->indicator_) return fail("tray", "cannot create the indicator");
  g_object_set_data(G_OBJECT(tray->indicator_.get()), tray_key, tray.get());
  tray->xembed_watch_ = XembedTrayWatch::start([self = tray.get()] { self->on_xembed_tray(); });
  app_indicator_set_title(tray->indicator_.get(), tray->tooltip_.c_str());
  app_indicator_set_icon_full(tray->indicator_.get(), tray->icon_name_.c_str(),
                              tray->tooltip_.c_str());
  tray->build_menu(spec.menu);
  app_indicator_set_status(tray->indicator_.get(), APP_INDICATOR_STATUS_ACTIVE);

  // A StatusNotifierItem host sends no buttons, only "activate" (its primary gesture, usually
  // the left click) and "secondary activate" (the middle click). Hosts built for Ayatana
  // indicators open the menu on the left click and keep the middle click as the one direct
  // gesture. Both therefore arrive as the release of the left button, the gesture that shows
  // the window on Windows; the right click is the host's menu and never reaches us.
  g_signal_connect(tray->indicator_.get(), APP_INDICATOR_SIGNAL_CONNECTION_CHANGED,
                   G_CALLBACK(&IndicatorTray::on_connection_changed), tray.get());
  // The library learns of the watcher only once it has registered the item; watching the name
  // ourselves answers within one round trip of start-up, so an early close is judged right.
  if (bus) {
    tray->watch_id_ = g_bus_watch_name_on_connection(
        bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_WATCHER_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
          static_cast<IndicatorTray*>(self)->watcher_present_ = true;
        },
        +[](GDBusConnection*, const gchar*, gpointer self) {
          static_cast<IndicatorTray*>(self)->watcher_present_ = false;
        },
        tray.get(), nullptr);
  }
  tray->activation_ = SniActivation::install(
      bus, appindicator_object_path(indicator_id), [events = &tray->events_] {
        events->on_tray_event(
            TrayEvent{TrayEvent::Kind::click, TrayEvent::Button::left, TrayEvent::State::up});
      });
  return tray;
}

IndicatorTray::~IndicatorTray() {
  flush_source_.reset();
  if (watch_id_) g_bus_unwatch_name(watch_id_);
  xembed_watch_.reset();
  if (indicator_) {
    g_signal_handlers_disconnect_by_data(indicator_.get(), this);
    drop_own_status_icon();
    g_object_set_data(G_OBJECT(indicator_.get()), tray_key, nullptr);
  }
  activation_.reset();
  for (const auto& link : links_) g_signal_handler_disconnect(link->widget, link->handler);
  indicator_.reset();
  if (menu_) gtk_widget_destroy(menu_.get());
  menu_.reset();
  forget_old_icons(0);
}

void IndicatorTray::build_menu(const std::vector<TrayMenuItem>& items) {
  menu_.reset(gtk_menu_new());
  for (const TrayMenuItem& item : items) {
    GtkWidget* widget = nullptr;
    switch (item.kind) {
      case TrayMenuItem::Kind::plain:
        widget = gtk_menu_item_new_with_mnemonic(literal_mnemonic(item.label).c_str());
        break;
      case TrayMenuItem::Kind::check:
        widget = gtk_check_menu_item_new_with_mnemonic(literal_mnemonic(item.label).c_str());
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked);
        break;
      case TrayMenuItem::Kind::separator:
        widget = gtk_separator_menu_item_new();
        break;
    }
    gtk_widget_show(widget);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), widget);
    if (item.kind == TrayMenuItem::Kind::separator) continue;
    auto link = std::make_unique<MenuLink>(MenuLink{this, item.id, widget});
    link->handler = g_signal_connect(widget, "activate",
                                     G_CALLBACK(&IndicatorTray::on_item_activate), link.get());
    links_.push_back(std::move(link));
  }
  app_indicator_set_menu(indicator_.get(), GTK_MENU(menu_.get()));
  // The exported menu takes its direction from the locale unless told; a panel lays our Arabic
  // labels out by it. GTK's own direction is left alone: it is global to the process.
  DbusmenuServer* server = nullptr;
  g_object_get(indicator_.get(), "dbus-menu-server", &server, nullptr);
  if (server) {
    if (const auto direction = dbusmenu_direction(menu_direction(items));
        direction != DBUSMENU_TEXT_DIRECTION_NONE) {
      dbusmenu_server_set_text_direction(server, direction);
    }
    g_object_unref(server);
  }
}

void IndicatorTray::on_item_activate(GtkMenuItem*, gpointer data) {
  auto* link = static_cast<MenuLink*>(data);
  at_edge("tray menu", [link] { link->tray->events_.on_tray_menu(link->id); });
}

Status IndicatorTray::set_icon(const RgbaImage& image) {
  if (icon_dir_.empty()) return fail("tray", "no private folder for the tray icon");
  if (image.width == 0 || image.height == 0 ||
      image.pixels.size() < std::size_t{image.width} * image.height * 4) {
    return fail("tray", "the tray image is malformed");
  }
  pending_image_ = image;
  schedule_flush();
  return {};
}

Status IndicatorTray::set_tooltip(const std::string& text) {
  tooltip_ = text;
  tooltip_pending_ = true;
  schedule_flush();
  return {};
}

Status IndicatorTray::set_checked(const std::string& item_id, bool checked) {
  for (const auto& link : links_) {
    if (link->id != item_id || !GTK_IS_CHECK_MENU_ITEM(link->widget)) continue;
    // Setting the mark activates the item in GTK; that is not the user choosing it.
    g_signal_handler_block(link->widget, link->handler);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(link->widget), checked);
    g_signal_handler_unblock(link->widget, link->handler);
    return {};
  }
  return fail("tray", "no check item " + item_id);
}

bool IndicatorTray::has_host() {
  return sni_connected_ || watcher_present_ || xembed_tray_present();
}

void IndicatorTray::on_connection_changed(AppIndicator*, gboolean connected, gpointer data) {
  auto* self = static_cast<IndicatorTray*>(data);
  self->sni_connected_ = connected;
  // A StatusNotifier host shows the item now; an XEmbed icon of ours would show it twice.
  if (connected) {
    self->waiting_for_xembed_ = false;
    self->drop_own_status_icon();
  }
}

GtkStatusIcon* IndicatorTray::on_fallback() {
  // Asked again (the host went away) while our own icon stands: the library takes it over.
  if (own_status_icon_) return std::exchange(own_status_icon_, nullptr);
  if (xembed_tray_present()) {
    return library_fallback ? library_fallback(indicator_.get()) : nullptr;
  }
  // No tray on the screen could embed the icon, and building it loads the icon theme, the
  // status icon's widgets and their styles, about 2 MB for nothing. It is built when a tray
  // announces itself, as one started after the application at login does.
  waiting_for_xembed_ = true;
  return nullptr;
}

void IndicatorTray::on_xembed_tray() {
  if (!waiting_for_xembed_ || own_status_icon_ || sni_connected_ || !library_fallback) return;
  waiting_for_xembed_ = false;
  at_edge("tray fallback", [this] { own_status_icon_ = library_fallback(indicator_.get()); });
}

void IndicatorTray::drop_own_status_icon() {
  if (!own_status_icon_) return;
  if (library_unfallback) library_unfallback(indicator_.get(), own_status_icon_);
  own_status_icon_ = nullptr;
}

void IndicatorTray::schedule_flush() {
  if (flush_source_) return;
  flush_source_ = GSourceId(g_timeout_add(
      flush_delay_ms,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<IndicatorTray*>(data);
        self->flush_source_.forget();
        at_edge("tray flush", [self] { self->flush(); });
        return G_SOURCE_REMOVE;
      },
      this));
}

void IndicatorTray::flush() {
  bool changed = false;
  if (pending_image_) {
    RgbaImage image = std::move(*pending_image_);
    pending_image_.reset();
    // Counts above 9 all draw "9+": the same pixels need no new file.
    if (!shown_ || !same_image(image, *shown_)) {
      if (auto name = write_icon(image)) {
        icon_name_ = *name;
        shown_ = std::move(image);
        changed = true;
      }
    }
  }
  if (tooltip_pending_) {
    tooltip_pending_ = false;
    app_indicator_set_title(indicator_.get(), tooltip_.c_str());
    changed = true;
  }
  if (!changed) return;
  // The accessible description travels with the icon; screen readers read it.
  app_indicator_set_icon_full(indicator_.get(), icon_name_.c_str(), tooltip_.c_str());
  forget_old_icons(icons_kept);
}

std::optional<std::string> IndicatorTray::write_icon(const RgbaImage& image) {
  if (icon_dir_.empty()) return std::nullopt;
  auto pixbuf = pixbuf_from_rgba(image);
  if (!pixbuf) return std::nullopt;
  // A new name for every image: hosts cache icons by name and would keep showing the old one.
  const std::string name = tray_icon_name(::getpid(), ++icon_serial_);
  const auto file = icon_dir_ / (name + std::string(tray_icon_extension));
  GError* raw = nullptr;
  if (!gdk_pixbuf_save(pixbuf.get(), file.c_str(), "png", &raw, nullptr)) {
    GErrorPtr error(raw);
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return std::nullopt;
  }
  icon_files_.push_back(file);
  return name;
}

void IndicatorTray::forget_old_icons(std::size_t keep) {
  std::error_code ignored;
  // The newest file is the one shown, so keeping at least one never removes it.
  while (icon_files_.size() > keep) {
    std::filesystem::remove(icon_files_.front(), ignored);
    icon_files_.pop_front();
  }
}

}  // namespace orvanta::linux_shell
