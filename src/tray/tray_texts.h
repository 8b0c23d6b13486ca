// Every text of the tray module the user sees, verbatim.
#pragma once

#include <string_view>

#include "base/names.h"

namespace orvanta::tray_texts {

inline constexpr std::string_view tooltip = names::product_name;
inline constexpr std::string_view open_label = "فتح Orvanta Studio";
inline constexpr std::string_view autostart_label = "التشغيل مع بدء Windows";
inline constexpr std::string_view quit_label = "إنهاء";

inline constexpr std::string_view hint_title = "Orvanta Studio يعمل في الخلفية";
inline constexpr std::string_view hint_body =
    "ستصلك الإشعارات حتى بعد إغلاق النافذة. افتح التطبيق من أيقونته بجانب الساعة.";

}  // namespace orvanta::tray_texts
