#include "shells/windows/webview2_runtime.h"

#include <objbase.h>

#include <filesystem>

#include "shells/windows/program_path.h"
#include "shells/windows/wide_text.h"
#include "shells/windows/win32_error.h"

namespace orvanta::windows_shell {
namespace {

// GetProcAddress answers a generic FARPROC; the loader's exports have these exact signatures.
template <class Function>
Function entry_point(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

Result<WebView2Runtime> WebView2Runtime::load() {
  auto folder = program_folder();
  if (!folder) return std::unexpected(folder.error());
  const std::filesystem::path dll = *folder / L"WebView2Loader.dll";
  // The full path, so that no folder on the search path can stand in for ours.
  UniqueModule module(LoadLibraryExW(dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (!module) return fail_last_error("webview2-loader", "cannot load " + to_utf8(dll.native()));
  WebView2Runtime runtime;
  runtime.version_ =
      entry_point<VersionFunction>(module.get(), "GetAvailableCoreWebView2BrowserVersionString");
  runtime.create_ =
      entry_point<CreateFunction>(module.get(), "CreateCoreWebView2EnvironmentWithOptions");
  if (!runtime.version_ || !runtime.create_) {
    return fail("webview2-loader", to_utf8(dll.native()) + " lacks the WebView2 entry points");
  }
  runtime.module_ = std::move(module);
  return runtime;
}

Result<std::string> WebView2Runtime::installed_version() const {
  UniqueCoTaskString version;
  const HRESULT result = version_(nullptr, version.put());
  // Older loaders answer ERROR_FILE_NOT_FOUND, newer ones S_OK without a version.
  if (FAILED(result) || !version)
    return fail("runtime-missing", std::string(runtime_missing_message));
  return to_utf8(version.get());
}

HRESULT WebView2Runtime::create_environment(
    const std::wstring& user_data_folder,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) const {
  return create_(nullptr, user_data_folder.c_str(), nullptr, handler);
}

}  // namespace orvanta::windows_shell
