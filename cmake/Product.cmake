# What the product is, written once. Everything that names it is generated from these values:
# the C++ names (generated/product_names.h, read through src/base/names.h), the Windows
# version record and manifest, the installer's defines, the desktop entry, the AppStream file
# and the NuGet project. The version is project()'s, in the top CMakeLists.txt.
#
# Installed copies depend on most of these staying as they are: the identifier names the data
# folder and the shortcut's application id, the registry keys and the instance names are
# looked up by earlier and later versions alike, and the uninstaller removes what they name.

set(ORVANTA_PRODUCT_NAME "Orvanta Studio")
set(ORVANTA_PUBLISHER "Velkaro")
# The program's file and package name.
set(ORVANTA_PROGRAM "orvanta-studio")
# Reverse-DNS: the data folder, the desktop entry's name, the X11 class and Wayland app_id,
# the Windows application user model id and the uninstall key.
set(ORVANTA_IDENTIFIER "art.velkaro.studio")
# The URL scheme the system hands to us (the sign-in callback).
set(ORVANTA_URL_SCHEME "orvantastudio")
# The Win32 class of the main window.
set(ORVANTA_WINDOW_CLASS "OrvantaStudioWindow")

# The registry keys under each hive: the start at logon, Explorer's record of whether the user
# allowed it, and the root of per-user URL scheme registrations (the scheme's key is below it).
set(ORVANTA_RUN_KEY [[SOFTWARE\Microsoft\Windows\CurrentVersion\Run]])
set(ORVANTA_STARTUP_APPROVED_KEY [[SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run]])
set(ORVANTA_CLASSES_KEY [[Software\Classes]])
set(ORVANTA_SCHEME_KEY "${ORVANTA_CLASSES_KEY}\\${ORVANTA_URL_SCHEME}")

# The single-instance names are the identifier followed by these: the lock (a named mutex on
# Windows, a lock file on Linux), the hand-over endpoint (window class / socket) and the
# hand-over window's title.
set(ORVANTA_INSTANCE_LOCK_SUFFIX "-sim")
set(ORVANTA_INSTANCE_ENDPOINT_SUFFIX "-sic")
set(ORVANTA_INSTANCE_TITLE_SUFFIX "-siw")
set(ORVANTA_INSTANCE_LOCK "${ORVANTA_IDENTIFIER}${ORVANTA_INSTANCE_LOCK_SUFFIX}")

# The Windows build's NuGet packages (restored by scripts/deps).
set(ORVANTA_NUGET_WEBVIEW2_VERSION "1.0.3719.77")
set(ORVANTA_NUGET_LIBSODIUM_VERSION "1.0.22")
