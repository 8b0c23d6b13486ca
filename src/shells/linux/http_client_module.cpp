#include "shells/linux/http_client_module.h"

#include <dlfcn.h>
#include <malloc.h>

namespace orvanta::linux_shell {

std::filesystem::path http_module_path(const std::filesystem::path& program) {
  return program.parent_path() / "modules" / "libhttp-curl.so";
}

Result<HttpResponse> ModuleHttpClient::get(const HttpRequest& request) {
  std::call_once(load_once_, [this] {
    // Never closed: the client made by the module, and its curl and TLS state, live until the
    // process ends. RTLD_LOCAL keeps the module's copies of our code to the module itself.
    void* handle = dlopen(module_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* reason = dlerror();
      load_error_ = reason ? reason : module_.string();
      return;
    }
    auto entry = reinterpret_cast<HttpModuleEntry>(dlsym(handle, http_module_entry));
    if (!entry) {
      load_error_ = module_.string() + " has no " + http_module_entry;
      return;
    }
    client_.reset(entry());
    if (!client_) load_error_ = module_.string() + " made no HTTP client";
  });
  if (!client_) return fail("network", "the HTTP client cannot be loaded: " + load_error_);
  auto answer = client_->get(request);
  // A transfer frees its TLS state and the certificate store it built (a megabyte or two),
  // but the malloc arena of the thread that made it keeps those pages until that thread
  // allocates again, which for the update task is hours later. glibc's trim hands the free
  // pages of every arena back to the system; it only releases memory nobody holds.
  malloc_trim(0);
  return answer;
}

}  // namespace orvanta::linux_shell
