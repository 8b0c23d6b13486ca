// Win32 failures as log and error lines: the number and the system's text (wine's here), and a
// true line where the system gave no error code at all.
#include "shells/windows/win32_error.h"

#include <gtest/gtest.h>

namespace orvanta::windows_shell {
namespace {

TEST(Win32Error, says_what_failed_and_why) {
  struct Case {
    const char* name;
    Error error;
    const char* message;
  };
  const Case cases[] = {
      {"last error", last_error("c", "CreateFileW", ERROR_FILE_NOT_FOUND),
       "CreateFileW failed (error 2: File not found)"},
      {"no last error", last_error("c", "CreateWindowExW", ERROR_SUCCESS),
       "CreateWindowExW failed (the system gave no error code)"},
      {"HRESULT", hresult_error("c", "put_Bounds", E_FAIL),
       "put_Bounds failed (0x80004005: Call failed)"},
      {"success without a result", hresult_error("c", "get_CoreWebView2", S_OK),
       "get_CoreWebView2 failed (the system gave no error code)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.code, "c") << c.name;
    EXPECT_EQ(c.error.message, c.message) << c.name;
  }
}

}  // namespace
}  // namespace orvanta::windows_shell
