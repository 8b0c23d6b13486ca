// Every text of the tray module the user sees, verbatim.
#pragma once

#include <string_view>

namespace orvanta::tray_texts {

// The product's name follows, or precedes, these parts.
inline constexpr std::string_view open_label_before_name = "فتح ";
// Each system names the moment it starts programs for the user in its own words.
#ifdef _WIN32
inline constexpr std::string_view autostart_label = "التشغيل مع بدء Windows";
#else
inline constexpr std::string_view autostart_label = "التشغيل عند تسجيل الدخول";
#endif
inline constexpr std::string_view quit_label = "إنهاء";

inline constexpr std::string_view hint_title_after_name = " يعمل في الخلفية";
inline constexpr std::string_view hint_body =
    "ستصلك الإشعارات حتى بعد إغلاق النافذة. افتح التطبيق من أيقونته بجانب الساعة.";

}  // namespace orvanta::tray_texts
