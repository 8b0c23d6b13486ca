// The tray icon's image files. The indicator takes icons by name from a folder, so every image
// is written there as a file of its own, named after the process and a serial number: hosts
// cache icons by name and would keep showing an old image under a reused name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvanta::linux_shell {

inline constexpr std::string_view tray_icon_extension = ".png";

// The icon name of this process's `serial`-th image; its file adds tray_icon_extension.
std::string tray_icon_name(long pid, unsigned long serial);

// True for the file name of an icon any run of ours wrote: "tray-<pid>-<serial>.png".
bool is_tray_icon_file(std::string_view file_name);

// The name of the icon folder of the profile whose data folder is `data_dir`: "tray-" and a
// fixed-width hash of the path. The single-instance lock is per profile, and one user may run
// two profiles at once under one runtime folder; each clears only its own icons.
std::string tray_icon_folder_name(const std::filesystem::path& data_dir);

// Removes every icon of ours from `dir` and nothing else. Only the instance holding the
// profile's single-instance lock makes a tray, the folder is that profile's alone, and a run
// removes its icons before it lets the lock go: so when the lock holder clears the folder, no
// live run has an icon there. What is left was written by a run that ended without removing
// its own (killed, crashed, or its removal failed), whether or not that run's process number
// now belongs to another process. Failures are ignored.
void remove_tray_icons(const std::filesystem::path& dir);

}  // namespace orvanta::linux_shell
