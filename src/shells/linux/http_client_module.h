// The update client's HTTP, loaded when it is first used. libcurl brings its TLS library,
// SSH, LDAP and Kerberos along; mapped at start they cost the UI process about 1.7 MB that
// nothing uses until the first update check, tens of seconds later. The curl client lives in
// a module beside the program (modules/libhttp-curl.so) and is opened on the first request.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "ports/http_client.h"

namespace orvanta::linux_shell {

// The module's one entry point: it returns the client make_http_client() builds, owned by the
// caller. The module stays loaded for the rest of the process, so the object's code does too.
inline constexpr const char* http_module_entry = "orvanta_http_client_new";
using HttpModuleEntry = HttpClient* (*)();

// The module's path for a program at `program`.
std::filesystem::path http_module_path(const std::filesystem::path& program);

// Forwards every request to the module's client, opening the module on the first one.
// A module that cannot be opened fails every request with the loader's reason, so the update
// task reports it as it reports a network failure; the start does not depend on it.
class ModuleHttpClient final : public HttpClient {
 public:
  explicit ModuleHttpClient(std::filesystem::path module) : module_(std::move(module)) {}
  Result<HttpResponse> get(const HttpRequest& request) override;

 private:
  std::filesystem::path module_;
  // Set once under load_once_ (requests may come from more than one thread), read-only after.
  std::once_flag load_once_;
  std::unique_ptr<HttpClient> client_;
  std::string load_error_;
};

}  // namespace orvanta::linux_shell
