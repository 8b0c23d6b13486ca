// Test builds only: a start can be held in "starting", right after it became the first
// instance, so that a test can start a second one against it. The test creates the named event
// "Local\<identifier>-test-hold" before starting the program; the program then sets
// "Local\<identifier>-test-holding" (when the test made it) and waits, answering the messages
// of its hand-over window, until the hold event is set. Without the hold event it does not wait.
#pragma once

#include <string_view>

namespace orvanta::windows_shell {

void hold_start_for_tests(std::string_view identifier);

}  // namespace orvanta::windows_shell
