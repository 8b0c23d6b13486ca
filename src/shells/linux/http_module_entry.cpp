// The loadable HTTP module's entry point (see http_client_module.h).
#include "shells/linux/http_client_curl.h"
#include "shells/linux/http_client_module.h"

extern "C" __attribute__((visibility("default"))) orvanta::HttpClient* orvanta_http_client_new() {
  // The signature must match the loader's; this checks it where the name is defined.
  [[maybe_unused]] constexpr orvanta::linux_shell::HttpModuleEntry matches = &orvanta_http_client_new;
  return orvanta::linux_shell::make_http_client().release();
}
