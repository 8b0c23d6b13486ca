// File names for downloads: the name a download is saved under, cleaned so that every desktop
// file system takes it, and the numbered alternatives when it is taken. All text is UTF-8.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

// Which file-name rules apply. Windows adds its own on top of the common ones: device names
// (CON, NUL, COM1, ...) open a device whatever the extension, and a trailing dot or space is
// silently dropped by the file system, so the file would not get the name we chose.
enum class NameRules { common, windows };

#ifdef _WIN32
inline constexpr NameRules host_name_rules = NameRules::windows;
#else
inline constexpr NameRules host_name_rules = NameRules::common;
#endif

inline constexpr std::string_view fallback_file_name = "download";

// A file system takes names of up to 255 units: bytes on Linux, UTF-16 units on Windows. A
// chosen name may still grow by a number (" (1000000)" at most, see free_destination) and,
// while the engine writes it, by its temporary suffix (WebKit's ".wkdownload", WebView2's
// ".crdownload"). A name longer than `longest_file_name` would fail with one of them, and the
// download with it, so it is shortened first.
inline constexpr std::size_t name_unit_limit = 255;
inline constexpr std::size_t longest_number_suffix = 10;
inline constexpr std::size_t longest_temporary_suffix = 11;
inline constexpr std::size_t longest_file_name =
    name_unit_limit - longest_number_suffix - longest_temporary_suffix;

// The length of `name` (valid UTF-8) as the file system under `rules` counts it.
std::size_t name_units(std::string_view name, NameRules rules);

// The name to start from: the file-name part of the web view's proposed destination when it has
// one in valid text; else the last path segment of `url` as written (escapes are not decoded);
// else "download".
std::string candidate_name(const std::filesystem::path& proposed, std::string_view url);

// Every forbidden character (< > : " / \ | ? * and the C0 and C1 controls) becomes "_"; under
// the Windows rules trailing dots and spaces go and a device name gets a "_" in front. A result
// that is empty or only white space becomes "download". A name longer than `longest_file_name`
// loses the end of its stem, at a character boundary, and keeps its extension; one whose
// extension leaves no room for a stem is cut at its end instead.
std::string clean_file_name(std::string_view name, NameRules rules);

// "stem (n).ext" for the cleaned `name`; a name without a dot after its first character is all
// stem, so "notes" gives "notes (n)" and ".env" gives ".env (n)".
std::string numbered_name(std::string_view name, unsigned n);

// The first of `name`, "name (1)", "name (2)", ... in `folder` that `taken` does not claim. The
// search goes past the 999 numbered names rather than reuse a taken one, and gives up (nothing)
// only after a million.
std::optional<std::filesystem::path> free_destination(
    const std::filesystem::path& folder, std::string_view name,
    const std::function<bool(const std::filesystem::path&)>& taken);

// UTF-8 text and paths, the same on both systems (Windows paths are UTF-16 inside).
std::filesystem::path path_from_utf8(std::string_view text);
std::optional<std::string> utf8_from_path(const std::filesystem::path& path);

}  // namespace orvanta
