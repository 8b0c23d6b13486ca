// The restart question shown when an update has been downloaded, with its texts verbatim.
#pragma once

#include <string_view>

#include "ports/dialogs.h"

namespace orvanta::update {

namespace restart_texts {
inline constexpr std::string_view title_before_name = "تحديث ";  // then the product's name
inline constexpr std::string_view message_before_version = "يتوفر إصدار جديد (";
inline constexpr std::string_view message_after_version = ") وقد تم تنزيله.";
inline constexpr std::string_view message_question = "هل تريد إعادة تشغيل التطبيق الآن لتثبيته؟";
inline constexpr std::string_view accept = "إعادة التشغيل الآن";
inline constexpr std::string_view decline = "لاحقاً";
}  // namespace restart_texts

// The question for `version` (its canonical form, e.g. "1.4.0"): an information dialog.
Question restart_question(std::string_view version);

}  // namespace orvanta::update
