// Applies the main window's navigation rules to top-level navigations only.
//
// Workaround: WebKitGTK 2.50 asks "decide-policy" (NAVIGATION_ACTION) for sub-frame loads too
// and cannot say which frame a navigation targets. A navigation the rules would refuse is
// therefore let through at that point, and stopped where the frame is known:
// - http(s): our web-process extension stops the main document's request before it is sent
//   and reports it here (see web_extension/caller_stamp.cpp); the response check below is the
//   fallback should a request ever slip past it;
// - other schemes (mailto:, tel:, ...): WebKit never loads them, in any frame, and reports
//   nothing for them either (no request, no load failure; WebKitGTK 2.50 has no Navigation
//   API). The link reports (link_reports.js), in our private world of the main frame only,
//   report the links and forms its document follows to them, and those are carried out. A sub-frame's navigation to
//   them, and a script's location change to them, simply go nowhere.
// Delete this unit once the packaged WebKitGTK has webkit_navigation_action_is_for_main_frame()
// (https://bugs.webkit.org/show_bug.cgi?id=315275) and decide there directly.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "ports/app_events.h"

namespace orvanta::linux_shell {

// Connects the gate to the main window's web view; `events` must outlive it.
void attach_navigation_gate(WebKitWebView* web_view, AppEvents& events);

// A navigation of the main window's main frame to `uri`, reported from its document: carries
// out what the rules say for an address WebKit will not load.
void carry_out_main_frame_navigation(std::string_view uri, AppEvents& events);

}  // namespace orvanta::linux_shell
