#include "autostart/registry_autostart.h"

#include <algorithm>

#include "base/names.h"
#include "base/text.h"
#include "base/windows_command_line.h"

namespace orvanta {
namespace {

bool is(const Error& error, std::string_view code) { return error.code == code; }

constexpr auto machine = RegistryHive::local_machine;
constexpr auto user = RegistryHive::current_user;

}  // namespace

Result<std::string> run_value_text(std::string_view program_path,
                                   const std::vector<std::string>& arguments) {
  if (program_path.size() >= 2 && program_path.front() == '"' && program_path.back() == '"') {
    program_path = program_path.substr(1, program_path.size() - 2);
  }
  if (program_path.empty() ||
      program_path.find_first_of(std::string_view("\"\0", 2)) != std::string_view::npos) {
    return fail("autostart", "the program path is empty or holds a quote or NUL");
  }
  std::string text = "\"" + std::string(program_path) + "\"";
  for (const auto& argument : arguments) {
    if (argument.find('\0') != std::string::npos) {
      return fail("autostart", "a launch argument holds NUL");
    }
    text += ' ' + quote_windows_argument(argument);
  }
  return text;
}

bool startup_approved_disables(std::span<const std::uint8_t> data) {
  if (data.size() < 8) return false;
  return std::ranges::any_of(data.last(8), [](std::uint8_t b) { return b != 0; });
}

RegistryAutostart::RegistryAutostart(Registry& registry, std::string entry_name,
                                     std::string program_path, std::vector<std::string> arguments)
    : registry_(registry),
      entry_name_(std::move(entry_name)),
      program_path_(std::move(program_path)),
      arguments_(std::move(arguments)) {}

Status RegistryAutostart::enable() {
  auto text = run_value_text(program_path_, arguments_);
  if (!text) return std::unexpected(text.error());
  const RegistryValue run_value = registry_string(utf8_to_utf16(*text));
  auto done = enable_in(machine, run_value);
  if (!done && is(done.error(), registry_access_denied)) return enable_in(user, run_value);
  return done;
}

Status RegistryAutostart::enable_in(RegistryHive hive, const RegistryValue& run_value) {
  if (auto set = registry_.set_value(hive, names::run_key, entry_name_, run_value,
                                     Registry::Create::key_if_missing);
      !set) {
    return set;
  }
  // Only a key Explorer already keeps is touched: a user who disabled the entry in the Task
  // Manager gets it allowed again; where there is no record, none is made.
  const RegistryValue allowed{RegistryValue::Type::binary,
                              {startup_approved_allowed.begin(), startup_approved_allowed.end()}};
  auto approved = registry_.set_value(hive, names::startup_approved_key, entry_name_, allowed,
                                      Registry::Create::never);
  if (!approved && is(approved.error(), registry_not_found)) return {};
  return approved;
}

Status RegistryAutostart::disable() {
  auto done = disable_in(machine);
  if (!done && is(done.error(), registry_access_denied)) return disable_in(user);
  return done;
}

Status RegistryAutostart::disable_in(RegistryHive hive) {
  auto deleted = registry_.delete_value(hive, names::run_key, entry_name_);
  if (!deleted && is(deleted.error(), registry_not_found)) return {};  // already off here
  return deleted;
}

Result<bool> RegistryAutostart::run_value_present(RegistryHive hive) {
  auto value = registry_.get_value(hive, names::run_key, entry_name_);
  if (value) return true;
  if (is(value.error(), registry_not_found)) return false;
  return std::unexpected(value.error());
}

Result<bool> RegistryAutostart::disabled_by_user(RegistryHive hive) {
  auto value = registry_.get_value(hive, names::startup_approved_key, entry_name_);
  if (value) return startup_approved_disables(value->data);
  if (is(value.error(), registry_not_found)) return false;
  return std::unexpected(value.error());
}

Result<bool> RegistryAutostart::is_enabled() {
  // Only the presence of the Run value counts, not where it points.
  auto present = run_value_present(machine);
  if (!present) return present;
  if (!*present) {
    present = run_value_present(user);
    if (!present || !*present) return present;
  }
  for (auto hive : {machine, user}) {
    auto disabled = disabled_by_user(hive);
    if (!disabled) return std::unexpected(disabled.error());
    if (*disabled) return false;
  }
  return true;
}

}  // namespace orvanta
