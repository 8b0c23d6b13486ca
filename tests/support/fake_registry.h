// An in-memory registry: two hives of keys and values, with the refusals a standard user meets
// (writes to the machine hive denied) and any other failure on demand. Key and value names
// compare without regard to ASCII letter case, as the registry's do.
#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "ports/registry.h"

namespace orvanta::testing {

class FakeRegistry final : public Registry {
 public:
  struct Hive {
    std::map<std::string, std::map<std::string, RegistryValue>> keys;  // lower-case names
    bool deny_writes = false;              // opening a key with write access is refused
    bool deny_reads = false;               // opening a key at all is refused
    std::optional<std::string> fail_with;  // every call fails with this code
  };

  Status set_value(RegistryHive hive, std::string_view key, std::string_view name,
                   const RegistryValue& value, Create create) override {
    ++writes;
    Hive& h = at(hive);
    if (h.fail_with) return fail(*h.fail_with, "fake registry failure");
    const bool exists = h.keys.contains(lower(key));
    if (!exists && create == Create::never) return not_found();
    if (h.deny_writes || h.deny_reads) return denied();
    h.keys[lower(key)][lower(name)] = value;
    return {};
  }

  Result<RegistryValue> get_value(RegistryHive hive, std::string_view key,
                                  std::string_view name) override {
    Hive& h = at(hive);
    if (h.fail_with) return fail(*h.fail_with, "fake registry failure");
    auto k = h.keys.find(lower(key));
    if (k == h.keys.end()) return not_found();
    if (h.deny_reads) return denied();
    auto v = k->second.find(lower(name));
    if (v == k->second.end()) return not_found();
    return v->second;
  }

  Status delete_value(RegistryHive hive, std::string_view key, std::string_view name) override {
    ++writes;
    Hive& h = at(hive);
    if (h.fail_with) return fail(*h.fail_with, "fake registry failure");
    auto k = h.keys.find(lower(key));
    if (k == h.keys.end()) return not_found();
    if (h.deny_writes || h.deny_reads) return denied();
    if (k->second.erase(lower(name)) == 0) return not_found();
    return {};
  }

  // Test set-up and inspection, without the refusals.
  void create_key(RegistryHive hive, std::string_view key) { at(hive).keys[lower(key)]; }
  void put(RegistryHive hive, std::string_view key, std::string_view name, RegistryValue value) {
    at(hive).keys[lower(key)][lower(name)] = std::move(value);
  }
  std::optional<RegistryValue> find(RegistryHive hive, std::string_view key,
                                    std::string_view name) const {
    const Hive& h = hive == RegistryHive::local_machine ? machine : user;
    auto k = h.keys.find(lower(key));
    if (k == h.keys.end()) return std::nullopt;
    auto v = k->second.find(lower(name));
    if (v == k->second.end()) return std::nullopt;
    return v->second;
  }

  Hive machine;
  Hive user;
  int writes = 0;  // set and delete calls, refused ones included

 private:
  Hive& at(RegistryHive hive) { return hive == RegistryHive::local_machine ? machine : user; }
  static std::string lower(std::string_view s) {
    std::string out(s);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
  }
  static std::unexpected<Error> denied() {
    return fail(std::string(registry_access_denied), "access denied");
  }
  static std::unexpected<Error> not_found() {
    return fail(std::string(registry_not_found), "not found");
  }
};

}  // namespace orvanta::testing
