// The WebView2 loader, loaded at run time from the program's own folder: the installer puts
// WebView2Loader.dll beside the program, and the Evergreen runtime it finds is the system's.
// Loading it late lets a machine without the runtime (or without the loader) get a clear
// start-up error instead of the system's "DLL not found" box.
#pragma once

#include <windows.h>

#include <string>

#include "ports/error.h"
#include "shells/windows/win32_handles.h"

struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
struct ICoreWebView2EnvironmentOptions;

namespace orvanta::windows_shell {

// The start-up error where no runtime is installed; it names what the user has to install.
inline constexpr std::string_view runtime_missing_message =
    "the Microsoft Edge WebView2 Runtime is not installed";

class WebView2Runtime {
 public:
  // Loads WebView2Loader.dll from the folder of the running program and finds its entry points.
  static Result<WebView2Runtime> load();

  // The version of the runtime the loader would use; "runtime-missing" with
  // runtime_missing_message where there is none.
  Result<std::string> installed_version() const;

  // Starts creating an environment whose browsing data live in `user_data_folder`; the
  // handler is called on this thread's message loop.
  HRESULT create_environment(
      const std::wstring& user_data_folder,
      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) const;

 private:
  using VersionFunction = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);
  using CreateFunction =
      HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                               ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

  UniqueModule module_;
  VersionFunction version_ = nullptr;
  CreateFunction create_ = nullptr;
};

}  // namespace orvanta::windows_shell
