// The user message the web-process extension sends the application.
#pragma once

#include <string>

#include "base/app_origin.h"

namespace orvanta::linux_shell {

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
