# Running the cross-built programs under wine: the emulator script CMake puts in front of every
# test command (the windows preset names it as CMAKE_CROSSCOMPILING_EMULATOR), with a wine
# prefix of this build tree's own. Debian's wine64 keeps its launcher out of PATH.
find_program(ORVANTA_WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(ORVANTA_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT ORVANTA_WINE64 OR NOT ORVANTA_WINESERVER)
  message(FATAL_ERROR "wine64 is not installed (looked in /usr/lib/wine): run scripts/deps")
endif()

set(ORVANTA_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
# The test session: one X display and one wineserver for a whole ctest run (see
# tests/windows/session.sh), which also serves the demo dashboard to the adapter tests.
set(ORVANTA_WINE_SESSION_DIR "${CMAKE_BINARY_DIR}/wine-session")
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
               @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
               GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
