// Applies the main window's navigation rules to top-level navigations only.
//
// Workaround: WebKitGTK 2.50 asks "decide-policy" (NAVIGATION_ACTION) for sub-frame loads too
// and cannot say which frame a navigation targets, so an iframe of another site would be
// refused and sent to the browser. Network navigations the rules would refuse are therefore let
// through at that point and decided when their response arrives, where WebKit does tell the
// main frame's main resource apart; one that never gets a response (unreachable host) is decided
// when its load fails. Other schemes have no response, and are decided at once.
// Delete this unit once the packaged WebKitGTK has webkit_navigation_action_is_for_main_frame()
// (https://bugs.webkit.org/show_bug.cgi?id=315275) and decide there directly.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/app_events.h"

namespace orvanta::linux_shell {

// Connects the gate to the main window's web view; `events` must outlive it.
void attach_navigation_gate(WebKitWebView* web_view, AppEvents& events);

}  // namespace orvanta::linux_shell
