/*
 * Joins the fixed texts around the version and the product's name into one information dialog; the
 * version stands in the message just as the caller passed it.
 */
#include "update/restart_question.h"

#include <string>

#include "base/names.h"

namespace orvanta::update {

Question restart_question(std::string_view version) {
  using namespace restart_texts;
  std::string message;
  message.append(message_before_version).append(version).append(message_after_version);
  message.append("\n").append(message_question);
  return Question{std::string(title_before_name) + std::string(names::product_name),
                  std::move(message), std::string(accept), std::string(decline), DialogKind::info};
}

}  // namespace orvanta::update
