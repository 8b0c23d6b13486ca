// Small text rules shared by the core and both shells: the one UTF-8 decoder and encoder, and
// what is built on them (validity, repair, cutting by characters, UTF-16, Unicode white space).
// The URL library below this one keeps a validating step of its own for percent-encoding.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

// What the codec does where its input is not well-formed Unicode. Every caller names the one it
// wants, so the choice is visible where the text is used.
enum class IllFormed {
  replace,  // U+FFFD takes its place and the text goes on (text that must still arrive)
  reject,   // nothing is decoded or encoded (text that must be valid to be used at all)
};

// One character read from UTF-8.
struct Utf8Char {
  char32_t code_point = 0;
  std::size_t length = 0;  // bytes it takes, at least one
};

// Decodes the character that starts at byte `at` of `text` (at < text.size()) by the Unicode
// rules for well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. An
// ill-formed sequence spans its maximal subpart, at least one byte, as the W3C/WHATWG decoders
// count it: under `replace` it reads as U+FFFD of that length, under `reject` as nothing.
std::optional<Utf8Char> decode_utf8(std::string_view text, std::size_t at, IllFormed ill_formed);

// Appends the UTF-8 form of `code_point`. A surrogate or a value above U+10FFFF has none: under
// `replace` U+FFFD is appended instead, under `reject` nothing is and the answer is false.
bool append_utf8(std::string& out, char32_t code_point, IllFormed ill_formed);

bool is_valid_utf8(std::string_view text);

// Replaces each ill-formed sequence (its maximal subpart, as the WHATWG decoder does) with
// U+FFFD.
std::string to_valid_utf8(std::string_view text);

// The first `limit` characters (code points) of `text`, repaired as by to_valid_utf8; a cut
// never splits a character.
std::string utf8_prefix(std::string_view text, std::size_t limit);

// UTF-16 code units of `text`, ill-formed sequences replaced as by to_valid_utf8 (for the
// Windows values the core writes byte for byte, and the Windows shell's system calls).
std::u16string utf8_to_utf16(std::string_view text);

// UTF-8 of UTF-16 `text`; an unpaired surrogate (which Windows names may hold) becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);

// Removes Unicode white space (White_Space property, line breaks included) from both ends.
std::string_view trim_unicode_whitespace(std::string_view text);

// Every `placeholder` in `text` replaced by `value`; a value that holds the placeholder is not
// replaced again.
void replace_all(std::string& text, std::string_view placeholder, std::string_view value);

}  // namespace orvanta
