// Test builds only: what the Windows tests need from the real program.
//
// A start can be held in "starting", right after it became the first instance, so that a test
// can start a second one against it. The test creates the named event
// "Local\<identifier>-test-hold" before starting the program; the program then sets
// "Local\<identifier>-test-holding" (when the test made it) and waits, answering the messages
// of its hand-over window, until the hold event is set. Without the hold event it does not wait.
//
// Every start appends its arguments, one JSON array per line, to "test-starts.jsonl" in the
// data folder, so that a test can see that an installer started the program again and with
// which arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvanta::windows_shell {

void hold_start_for_tests(std::string_view identifier);

void record_start_for_tests(std::string_view identifier, const std::vector<std::string>& args);

}  // namespace orvanta::windows_shell
