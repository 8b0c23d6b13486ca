#include "shells/linux/http_client_module.h"

#include <gtest/gtest.h>

namespace orvanta::linux_shell {
namespace {

// A plain http address: the curl client refuses it before any connection is tried, so a row
// that reaches the client needs no server.
HttpRequest plain_http() {
  HttpRequest request;
  request.url = "http://127.0.0.1:9/";
  return request;
}

TEST(ModuleHttpClient, AnswersThroughTheModuleOrSaysWhyItCannotLoad) {
  struct Case {
    const char* name;
    std::filesystem::path module;
    const char* message_has;  // in the error of every request
  };
  std::vector<Case> cases = {
      {"missing module", "/nonexistent/modules/libhttp-curl.so", "cannot be loaded"},
      {"library without the entry point", "libc.so.6", "has no orvanta_http_client_new"},
  };
#ifdef ORVANTA_HTTP_MODULE
  // The built module's curl client answers: its own refusal of the protocol, not the loader's.
  cases.push_back({"the built module", ORVANTA_HTTP_MODULE, "Protocol \"http\""});
#endif
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleHttpClient client(c.module);
    // The second request meets the outcome of the first load: a failure is not retried.
    for (int attempt = 0; attempt < 2; ++attempt) {
      auto answer = client.get(plain_http());
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error().code, "network");
      EXPECT_NE(answer.error().message.find(c.message_has), std::string::npos) << answer.error().message;
    }
  }
}

TEST(ModuleHttpClient, ModuleLivesBesideTheProgram) {
  EXPECT_EQ(http_module_path("/usr/lib/orvanta-studio/orvanta-studio"),
            "/usr/lib/orvanta-studio/modules/libhttp-curl.so");
}

}  // namespace
}  // namespace orvanta::linux_shell
