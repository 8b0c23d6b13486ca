# Writes the Windows build's NuGet project, with the package versions of cmake/Product.cmake,
# for scripts/deps to restore (run before any build tree exists):
#   cmake -DOUT=<file.csproj> -P cmake/NuGetProject.cmake
if(NOT OUT)
  message(FATAL_ERROR "usage: cmake -DOUT=<file.csproj> -P NuGetProject.cmake")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/Product.cmake)
configure_file(${CMAKE_CURRENT_LIST_DIR}/../packaging/windows/native-deps.csproj.in "${OUT}" @ONLY)
