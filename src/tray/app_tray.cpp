/*
 * Builds the tray icon with its menu and turns what the user does there into calls on the window,
 * the autostart port and the quit sequence. `create` makes the icon first and only then the
 * object, which keeps references to the tray and to the three services it was given. Activations
 * then come in through `on_menu`, which compares them with the same `tray_item` ids that went into
 * the menu, so an item is added in both places.
 */
#include "tray/app_tray.h"

#include "base/log.h"
#include "base/main_window.h"
#include "tray/tray_texts.h"

namespace orvanta {
namespace {

TraySpec app_tray_spec(bool autostart_on, const RgbaImage* icon) {
  using Kind = TrayMenuItem::Kind;
  return TraySpec{
      .id = std::string(names::main_tray),
      .tooltip = std::string(names::product_name),
      .menu =
          {
              {Kind::plain, std::string(tray_item::open),
               std::string(tray_texts::open_label_before_name) + std::string(names::product_name)},
              {Kind::check, std::string(tray_item::autostart),
               std::string(tray_texts::autostart_label), autostart_on},
              {Kind::separator, "", ""},
              {Kind::plain, std::string(tray_item::quit), std::string(tray_texts::quit_label)},
          },
      .image = icon,
  };
}

}  // namespace

Result<std::unique_ptr<AppTray>> AppTray::create(Quitting& quitting, WindowShell& window_shell,
                                                 Autostart& autostart) {
  const bool autostart_on = autostart.is_enabled().value_or(false);
  auto tray =
      window_shell.create_tray(app_tray_spec(autostart_on, window_shell.default_window_icon()));
  if (!tray) return std::unexpected(tray.error());
  // The constructor is private, so std::make_unique could not reach it. All four references must
  // outlive the object.
  return std::unique_ptr<AppTray>(new AppTray(quitting, window_shell, autostart, **tray));
}

void AppTray::on_menu(std::string_view item_id) {
  if (item_id == tray_item::open) {
    show_main_window(window_shell_);
  } else if (item_id == tray_item::autostart) {
    toggle_autostart();
  } else if (item_id == tray_item::quit) {
    quitting_.quit();
  }
}

void AppTray::on_event(const TrayEvent& event) {
  // Acting on the release alone shows the window once for a press and release.
  if (event.kind == TrayEvent::Kind::click && event.button == TrayEvent::Button::left &&
      event.state == TrayEvent::State::up) {
    show_main_window(window_shell_);
  }
}

void AppTray::toggle_autostart() {
  // A state we cannot read counts as off, so the toggle switches on.
  const bool target = !autostart_.is_enabled().value_or(false);
  logged("autostart", target ? "switching on" : "switching off",
         target ? autostart_.enable() : autostart_.disable());
  // The mark shows what the system now says, whatever the menu did to it on the click.
  const bool checked = autostart_.is_enabled().value_or(target);
  logged("tray", "ticking the start-at-login item",
         tray_.set_checked(std::string(tray_item::autostart), checked));
}

}  // namespace orvanta
