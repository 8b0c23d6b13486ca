// The names and fixed values the core and the shells share. What the product is (its name,
// publisher, program, version, identifier, URL scheme, window class, registry keys and
// single-instance names) is written once, in cmake/Product.cmake, and comes in through the
// generated product_names.h; the resources and the packaging are generated from the same
// values, and no source file spells them out again. The values below are the program's own.
#pragma once

#include <cstdint>
#include <string_view>

#include "product_names.h"

namespace orvanta::names {

// The one window the application owns, and its tray icon.
inline constexpr std::string_view main_window = "main";
inline constexpr std::string_view main_tray = "main";
// A pop-up the main window's page opened is labelled with this and its number ("popup-1").
inline constexpr std::string_view popup_window_prefix = "popup-";
// A pop-up whose page names no size gets a client area of this many logical pixels.
inline constexpr std::uint32_t popup_width = 900;
inline constexpr std::uint32_t popup_height = 700;

// The argument a start at login carries.
inline constexpr std::string_view hidden_flag = "--hidden";

// The local origin that serves the loader page and its logo. WebKitGTK serves a scheme of our
// own; WebView2 cannot, so the Windows shell maps a host under .localhost instead. Each build
// counts only the form its shell actually serves as the app's own.
#ifdef _WIN32
inline constexpr std::string_view app_scheme = "https";
inline constexpr std::string_view app_host = "orvanta.localhost";
#else
inline constexpr std::string_view app_scheme = "orvanta";
inline constexpr std::string_view app_host = "localhost";
#endif

// The script world the Linux shell's link reports run in: page scripts cannot reach it.
inline constexpr std::string_view script_world = "orvanta-bridge";
// The name of their message handler inside that world: the main frame's navigations to
// addresses the web view never loads.
inline constexpr std::string_view navigation_handler = "orvanta-navigation";

// The loader's background, painted by the window before the web view's first frame.
inline constexpr std::uint32_t window_background_rgba = 0x161618FF;  // 0xRRGGBBAA

// The page-command refusal, with the command's name between the two parts.
inline constexpr std::string_view refusal_prefix = "Command ";
inline constexpr std::string_view refusal_suffix = " not allowed by ACL";
// The page side's answer to a call whose arguments it cannot encode (nested too deep, a cycle),
// with the command's name between the two parts.
inline constexpr std::string_view unencodable_prefix = "invalid args for command `";
inline constexpr std::string_view unencodable_suffix = "`: cannot be encoded";

}  // namespace orvanta::names
