// The user message the web-process extension sends the application.
#pragma once

namespace orvanta::linux_shell {

// Page → application: a main-frame navigation the rules refuse was stopped before its request
// left; the parameter is the address (a string).
inline constexpr const char* refused_navigation_message = "orvanta-refused-navigation";
// Where the extension points a stopped request: a page of our own scheme that does not exist,
// so the load fails inside the process without touching the network.
inline constexpr const char* refused_navigation_page = "refused-navigation";

}  // namespace orvanta::linux_shell
