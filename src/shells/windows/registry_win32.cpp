#include "shells/windows/registry_win32.h"

#include <windows.h>

#include <limits>
#include <string>

#include "shells/windows/wide_text.h"
#include "shells/windows/win32_error.h"
#include "shells/windows/win32_handles.h"

namespace orvanta::windows_shell {
namespace {

using windows_shell::last_error;
using windows_shell::to_wide;
using windows_shell::UniqueRegistryKey;

HKEY root_of(RegistryHive hive) {
  return hive == RegistryHive::local_machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// The registry API returns its error instead of setting the thread's last error.
std::unexpected<Error> fail_status(LSTATUS status, std::string_view what) {
  std::string code = "registry";
  if (status == ERROR_ACCESS_DENIED) code = registry_access_denied;
  if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) code = registry_not_found;
  return std::unexpected(last_error(std::move(code), what, static_cast<DWORD>(status)));
}

// The wide form of a key or value name. A NUL would end the name early on the system's side,
// so the call would reach a different key or value than the one asked for.
Result<std::wstring> wide_name(std::string_view utf8) {
  if (utf8.find('\0') != std::string_view::npos) {
    return fail("invalid-name", "a registry key or value name holds a NUL character");
  }
  return to_wide(utf8);
}

Result<UniqueRegistryKey> open_key(RegistryHive hive, const std::wstring& key, REGSAM access) {
  HKEY handle = nullptr;
  const LSTATUS status = RegOpenKeyExW(root_of(hive), key.c_str(), 0, access, &handle);
  if (status != ERROR_SUCCESS) return fail_status(status, "RegOpenKeyExW");
  return UniqueRegistryKey(handle);
}

Result<UniqueRegistryKey> create_key(RegistryHive hive, const std::wstring& key, REGSAM access) {
  HKEY handle = nullptr;
  const LSTATUS status =
      RegCreateKeyExW(root_of(hive), key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                      nullptr, &handle, nullptr);
  if (status != ERROR_SUCCESS) return fail_status(status, "RegCreateKeyExW");
  return UniqueRegistryKey(handle);
}

}  // namespace

Status Win32Registry::set_value(RegistryHive hive, std::string_view key, std::string_view name,
                                const RegistryValue& value, Create create) {
  auto wide_key = wide_name(key);
  if (!wide_key) return std::unexpected(wide_key.error());
  auto wide_value_name = wide_name(name);
  if (!wide_value_name) return std::unexpected(wide_value_name.error());
  if (value.data.size() > std::numeric_limits<DWORD>::max()) {
    return fail("registry", "the value is too large for the registry");
  }
  // Setting a value needs KEY_SET_VALUE and nothing more; asking for more could turn a key the
  // user may write into a refusal.
  auto opened = create == Create::key_if_missing ? create_key(hive, *wide_key, KEY_SET_VALUE)
                                                 : open_key(hive, *wide_key, KEY_SET_VALUE);
  if (!opened) return std::unexpected(opened.error());
  const DWORD type = value.type == RegistryValue::Type::string ? REG_SZ : REG_BINARY;
  const LSTATUS status = RegSetValueExW(opened->get(), wide_value_name->c_str(), 0, type,
                                        value.data.data(), static_cast<DWORD>(value.data.size()));
  if (status != ERROR_SUCCESS) return fail_status(status, "RegSetValueExW");
  return {};
}

Result<RegistryValue> Win32Registry::get_value(RegistryHive hive, std::string_view key,
                                               std::string_view name) {
  auto wide_key = wide_name(key);
  if (!wide_key) return std::unexpected(wide_key.error());
  auto wide_value_name = wide_name(name);
  if (!wide_value_name) return std::unexpected(wide_value_name.error());
  auto opened = open_key(hive, *wide_key, KEY_QUERY_VALUE);
  if (!opened) return std::unexpected(opened.error());

  // Another process may change the value between asking its size and reading it: read again
  // with the size the system reports until the buffer holds all of it.
  std::vector<std::uint8_t> data(256);
  DWORD type = REG_NONE;
  while (true) {
    DWORD size = static_cast<DWORD>(data.size());
    const LSTATUS status = RegQueryValueExW(opened->get(), wide_value_name->c_str(), nullptr, &type,
                                            data.data(), &size);
    if (status == ERROR_MORE_DATA) {
      data.resize(size > data.size() ? size : data.size() * 2);
      continue;
    }
    if (status != ERROR_SUCCESS) return fail_status(status, "RegQueryValueExW");
    data.resize(size);
    break;
  }
  if (type == REG_SZ) return RegistryValue{RegistryValue::Type::string, std::move(data)};
  if (type == REG_BINARY) return RegistryValue{RegistryValue::Type::binary, std::move(data)};
  return fail("unsupported-type", "the registry value has type " + std::to_string(type) +
                                      ", neither REG_SZ nor REG_BINARY");
}

Status Win32Registry::delete_value(RegistryHive hive, std::string_view key, std::string_view name) {
  auto wide_key = wide_name(key);
  if (!wide_key) return std::unexpected(wide_key.error());
  auto wide_value_name = wide_name(name);
  if (!wide_value_name) return std::unexpected(wide_value_name.error());
  auto opened = open_key(hive, *wide_key, KEY_SET_VALUE);
  if (!opened) return std::unexpected(opened.error());
  const LSTATUS status = RegDeleteValueW(opened->get(), wide_value_name->c_str());
  if (status != ERROR_SUCCESS) return fail_status(status, "RegDeleteValueW");
  return {};
}

}  // namespace orvanta::windows_shell
