// The tray icon on Linux: a StatusNotifierItem through libayatana-appindicator3. The icon is
// handed over as a PNG in a private per-user folder, since the indicator takes icon names,
// not pixels. Without a StatusNotifierWatcher on the bus the library falls back to an XEmbed
// icon, built only once an XEmbed tray runs on the screen; where there is neither the
// application simply runs without one.
#pragma once

#include <libayatana-appindicator/app-indicator.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ports/app_events.h"
#include "shells/linux/gobject_ptr.h"
#include "shells/linux/sni_activation.h"
#include "shells/linux/xembed_tray.h"
#include "ports/tray.h"

namespace orvanta::linux_shell {

class IndicatorTray final : public Tray {
 public:
  // Builds the indicator "<app_id>-<spec.id>" with the menu and image of `spec`. Menu
  // activations go to `events.on_tray_menu`, activations of the icon to `events.on_tray_event`.
  // `data_dir` is the profile's data folder, whose icons are kept apart from other profiles'.
  // `bus` is the session bus, or null without one; it outlives the tray.
  static Result<std::unique_ptr<IndicatorTray>> create(const TraySpec& spec, AppEvents& events,
                                                       std::string_view app_id,
                                                       const std::filesystem::path& data_dir,
                                                       GDBusConnection* bus);
  ~IndicatorTray() override;
  IndicatorTray(const IndicatorTray&) = delete;
  IndicatorTray& operator=(const IndicatorTray&) = delete;

  const std::string& id() const { return id_; }

  // The image and the tooltip are applied together at most once per frame; within a frame
  // the last value wins. A failed icon write keeps the previous icon.
  Status set_icon(const RgbaImage& image) override;
  Status set_tooltip(const std::string& text) override;
  // Sets a check item's mark without reporting it as an activation.
  Status set_checked(const std::string& item_id, bool checked) override;
  // A StatusNotifier watcher runs (or took the item), or an XEmbed tray manager runs on the
  // screen (where the library falls back to a status icon).
  bool has_host() override;

  // The indicator class's XEmbed fallback, asked for when no StatusNotifier host took the item:
  // the status icon for the library to keep, or null while no XEmbed tray runs.
  GtkStatusIcon* on_fallback();

 private:
  struct MenuLink {
    IndicatorTray* tray;
    std::string id;
    GtkWidget* widget;
    gulong handler = 0;
  };

  IndicatorTray(AppEvents& events, std::string id) : events_(events), id_(std::move(id)) {}
  void build_menu(const std::vector<TrayMenuItem>& items);
  void schedule_flush();
  void flush();
  // Writes `image` as a new PNG and answers its icon name, or nothing when that failed.
  std::optional<std::string> write_icon(const RgbaImage& image);
  void forget_old_icons(std::size_t keep);
  static void on_item_activate(GtkMenuItem* item, gpointer link);
  static void on_connection_changed(AppIndicator* indicator, gboolean connected, gpointer self);
  void on_xembed_tray();
  void drop_own_status_icon();

  AppEvents& events_;
  std::string id_;
  std::filesystem::path icon_dir_;  // empty when no private folder could be had
  GObjectPtr<AppIndicator> indicator_;
  GObjectPtr<GtkWidget> menu_;
  std::vector<std::unique_ptr<MenuLink>> links_;
  std::unique_ptr<SniActivation> activation_;

  std::string icon_name_;
  std::string tooltip_;
  std::optional<RgbaImage> shown_;
  std::optional<RgbaImage> pending_image_;
  bool tooltip_pending_ = false;
  GSourceId flush_source_;
  bool sni_connected_ = false;
  bool watcher_present_ = false;
  guint watch_id_ = 0;
  std::unique_ptr<XembedTrayWatch> xembed_watch_;
  // The fallback was declined for want of an XEmbed tray; the next tray to arrive gets one.
  bool waiting_for_xembed_ = false;
  // A status icon made on a tray's late arrival, ours until the library asks for a fallback.
  GtkStatusIcon* own_status_icon_ = nullptr;
  unsigned icon_serial_ = 0;
  std::deque<std::filesystem::path> icon_files_;  // oldest first
};

}  // namespace orvanta::linux_shell
