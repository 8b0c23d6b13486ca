// The WebView2 handler interfaces the shell implements: each one's IID, and the event it
// reports for the log (see com_handler.h).
#pragma once

#include <windows.h>

#include <WebView2.h>

#include <string_view>

#include "shells/windows/com_handler.h"

namespace orvanta::windows_shell {

// Expands to two explicit specializations that tie a handler interface to its IID and to its name
// in the log. The IID's name is pasted from the argument, so Interface must be the bare,
// unqualified SDK name: ICoreWebView2ProcessFailedEventHandler gives
// IID_ICoreWebView2ProcessFailedEventHandler. The event text must be a string literal, since the
// string_view only points at it.
#define ORVANTA_WEBVIEW2_HANDLER(Interface, event)     \
  template <>                                          \
  struct InterfaceId<Interface> {                      \
    static const IID& id() { return IID_##Interface; } \
  };                                                   \
  template <>                                          \
  struct HandlerName<Interface> {                      \
    static constexpr std::string_view value = event;   \
  };
// One entry per interface, as a second would define the same specializations again. The two
// creation handlers report a completed call, not an event, so their text is a phrase; StateChanged
// names the download because the operation raises it, not the web view.
ORVANTA_WEBVIEW2_HANDLER(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                         "the environment's creation")
ORVANTA_WEBVIEW2_HANDLER(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                         "the controller's creation")
ORVANTA_WEBVIEW2_HANDLER(ICoreWebView2WebResourceRequestedEventHandler, "WebResourceRequested")
ORVANTA_WEBVIEW2_HANDLER(ICoreWebView2WebMessageReceivedEventHandler, "WebMessageReceived")
ORVANTA_WEBVIEW2_HANDLER(ICoreWebView2NavigationStartingEventHandler, "NavigationStarting")
ORVANTA_WEBVIEW2_HANDLER(ICoreWebView2NewWindowRequestedEventHandler, "NewWindowRequested")
ORVANTA_WEBVIEW2_HANDLER(ICoreWebView2ProcessFailedEventHandler, "ProcessFailed")
ORVANTA_WEBVIEW2_HANDLER(ICoreWebView2DownloadStartingEventHandler, "DownloadStarting")
ORVANTA_WEBVIEW2_HANDLER(ICoreWebView2WindowCloseRequestedEventHandler, "WindowCloseRequested")
ORVANTA_WEBVIEW2_HANDLER(ICoreWebView2StateChangedEventHandler, "a download's StateChanged")
#undef ORVANTA_WEBVIEW2_HANDLER

}  // namespace orvanta::windows_shell
