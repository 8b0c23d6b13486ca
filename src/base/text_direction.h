// Which way a paragraph of our text runs. The product's texts are Arabic, but a label may begin
// with the Latin product name or a number; every native surface (dialogs, the tray menu,
// notices) takes its direction from this one rule, never from the user's locale.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ports/tray.h"

namespace orvanta {

enum class TextDirection {
  neutral,  // no strongly directional character: digits, punctuation, symbols or nothing
  left_to_right,
  right_to_left,
};

// The direction of the first strongly directional character of `text` (UTF-8, ill-formed
// sequences read as U+FFFD), as the Unicode bidirectional algorithm finds a paragraph's
// direction: Hebrew, Arabic, Syriac, Thaana, N'Ko and the other right-to-left scripts, with
// their presentation forms and U+200F, read right to left; letters of other scripts and U+200E
// read left to right; combining marks, digits (Arabic-Indic ones too), punctuation, symbols and
// white space decide nothing.
TextDirection first_strong_direction(std::string_view text);

// A menu's direction, whatever the locale: that of its first label with a strong direction
// (a separator has none). Both shells' tray menus lay out by it.
TextDirection menu_direction(const std::vector<TrayMenuItem>& items);

// Right to left when the first strong character is right-to-left.
bool reads_right_to_left(std::string_view text);

// `text` set to run in `direction` wherever it is shown with the first-strong rule: when its
// own first strong character says otherwise (an Arabic sentence that begins with the Latin
// product name), a direction mark (U+200F or U+200E) goes in front. A neutral direction leaves
// the text as it is.
std::string with_paragraph_direction(std::string text, TextDirection direction);

}  // namespace orvanta
