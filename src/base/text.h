// Small text rules shared by the core: UTF-8 validity, repair, cutting by characters, and
// Unicode white space. One decoder serves them all.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvanta {

bool is_valid_utf8(std::string_view text);

// Replaces each ill-formed sequence (its maximal subpart, as the WHATWG decoder does) with
// U+FFFD.
std::string to_valid_utf8(std::string_view text);

// The first `limit` characters (code points) of `text`, repaired as by to_valid_utf8; a cut
// never splits a character.
std::string utf8_prefix(std::string_view text, std::size_t limit);

// UTF-16 code units of `text`, ill-formed sequences replaced as by to_valid_utf8 (for the
// Windows values the core writes byte for byte).
std::u16string utf8_to_utf16(std::string_view text);

// Removes Unicode white space (White_Space property, line breaks included) from both ends.
std::string_view trim_unicode_whitespace(std::string_view text);

// Every `placeholder` in `text` replaced by `value`; a value that holds the placeholder is not
// replaced again.
void replace_all(std::string& text, std::string_view placeholder, std::string_view value);

}  // namespace orvanta
