// The user messages the web-process extension sends the application.
#pragma once

#include <string>

#include "base/app_origin.h"

namespace orvanta::linux_shell {

// Page → application: a page command, as one string: the caller's page id, main-frame flag (1 or
// 0) and document address on the first three lines, the command's JSON after them. The
// application answers with a message of the same name holding (bs): true and the value's JSON,
// or false and the error's text.
inline constexpr const char* command_message = "orvanta-command";
// Page → application: a main-frame navigation the rules refuse was stopped before its request
// left; the parameter is the address (a string).
inline constexpr const char* refused_navigation_message = "orvanta-refused-navigation";
// Where the extension points a stopped request: a page of our own scheme that does not exist,
// so the load fails inside the process without touching the network.
inline const std::string& refused_navigation_address() {
  static const std::string address = app_page_url("refused-navigation");
  return address;
}

}  // namespace orvanta::linux_shell
