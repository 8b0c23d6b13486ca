/*
 * Runs callbacks through at_edge and checks that what they throw ends there. The table test
 * compares the lines reaching a recording log: none after a normal return, one prefixed with the
 * given name after a throw, with a URL's query replaced by an ellipsis. The second test makes the
 * log throw as well, so reporting the first exception raises another. Both install their log
 * before calling at_edge.
 */
#include "base/edge.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/log.h"
#include "support/fake_platform.h"

namespace orvanta {
namespace {

using testing::RecordingLog;

TEST(Edge, WhatACallbackThrowsIsLoggedAndGoesNoFurther) {
  struct Case {
    const char* name;
    std::function<void()> callback;
    std::vector<std::string> lines;  // the log's lines at failure level of the edge
  };
  const Case cases[] = {
      {"returns normally", [] {}, {}},
      {"a standard exception",
       [] { throw std::runtime_error("no such window"); },
       {"posted task: exception: no such window"}},
      {"anything else", [] { throw 7; }, {"posted task: exception: unknown exception"}},
      {"a secret in the message",
       [] { throw std::runtime_error("at https://dash.example/cb?code=SECRET"); },
       {"posted task: exception: at https://dash.example/cb?\u2026"}},
  };
  for (const auto& c : cases) {
    RecordingLog log;
    InstalledLog installed(log);
    bool returned = false;
    at_edge("posted task", [&] {
      c.callback();
      // Skipped when the callback throws, so the flag must be true exactly when no line is
      // expected: `throw 7` leaves it false and logs one line.
      returned = true;
    });
    std::vector<std::string> lines;
    for (const auto& line : log.lines()) {
      EXPECT_EQ(line.level, LogLevel::failure) << c.name;
      EXPECT_EQ(line.component, edge_component) << c.name;
      lines.push_back(line.text);
    }
    EXPECT_EQ(lines, c.lines) << c.name;
    EXPECT_EQ(returned, c.lines.empty()) << c.name;
  }
}

// A sink that cannot take a line must not carry the exception across the edge either.
class ThrowingLog final : public Log {
 public:
  void write(LogLevel, std::string_view, std::string_view) override { throw std::bad_alloc(); }
};

TEST(Edge, HoldsWhenTheLogItselfThrows) {
  ThrowingLog log;
  InstalledLog installed(log);
  bool ran = false;
  at_edge("tray menu", [&] {
    // Set before the throw, to tell a callback that ran from one that was skipped.
    ran = true;
    throw std::runtime_error("boom");
  });
  EXPECT_TRUE(ran);  // and the process is still here
}

}  // namespace
}  // namespace orvanta
