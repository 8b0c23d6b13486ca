# What the Windows build links, none of it found through pkg-config:
# - libsodium: the official DLL from NuGet, declared by Debian's libsodium-dev headers (the
#   same API). GNU ld links against a DLL directly, so no import library is generated.
# - nlohmann-json: header-only, from Debian.
# - GoogleTest: built from Debian's sources (/usr/src/googletest) with the cross compiler.
# Host headers are never put on the include path as /usr/include (glibc's headers would then
# shadow mingw's): each is linked one by one into a folder of the build tree.

set(ORVANTA_NUGET_DIR "${CMAKE_BINARY_DIR}/nuget/packages" CACHE PATH
    "Where scripts/deps restored packaging/windows/native-deps.csproj")
set(sodium_dll "${ORVANTA_NUGET_DIR}/libsodium/${ORVANTA_NUGET_LIBSODIUM_VERSION}/runtimes/win-x64/native/libsodium.dll")
if(NOT EXISTS "${sodium_dll}")
  message(FATAL_ERROR "libsodium.dll is not in ${ORVANTA_NUGET_DIR}: run scripts/deps (it "
                      "restores the Windows build's NuGet packages)")
endif()

set(host_include "${CMAKE_BINARY_DIR}/host-include")
file(MAKE_DIRECTORY "${host_include}")
foreach(header nlohmann sodium sodium.h)
  if(NOT EXISTS "/usr/include/${header}")
    message(FATAL_ERROR "/usr/include/${header} is missing: run scripts/deps")
  endif()
  if(NOT IS_SYMLINK "${host_include}/${header}")
    file(CREATE_LINK "/usr/include/${header}" "${host_include}/${header}" SYMBOLIC)
  endif()
endforeach()

add_library(orvanta_sodium SHARED IMPORTED GLOBAL)
set_target_properties(orvanta_sodium PROPERTIES
  IMPORTED_LOCATION "${sodium_dll}" IMPORTED_IMPLIB "${sodium_dll}"
  INTERFACE_INCLUDE_DIRECTORIES "${host_include}")

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${host_include}")

# Every program of the build lands in one folder with the DLLs it loads, as it would be
# installed.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
file(MAKE_DIRECTORY "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
file(COPY_FILE "${sodium_dll}" "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/libsodium.dll" ONLY_IF_DIFFERENT)

include(${CMAKE_CURRENT_LIST_DIR}/WineSession.cmake)

# Windows 10 and later, the wide-character API throughout.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX)
