// Small text rules shared by the core: UTF-8 validity and Unicode white space.
#pragma once

#include <string_view>

namespace orvanta {

bool is_valid_utf8(std::string_view text);

// Removes Unicode white space (White_Space property, line breaks included) from both ends.
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace orvanta
