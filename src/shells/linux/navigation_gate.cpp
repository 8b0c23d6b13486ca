#include "shells/linux/navigation_gate.h"

#include <string_view>

#include "base/edge.h"
#include "shells/linux/navigation_messages.h"

namespace orvanta::linux_shell {
namespace {

// WebKit reports addresses serialised, with the scheme in lower case.
bool is_network_scheme(std::string_view uri) {
  return uri.starts_with("http:") || uri.starts_with("https:");
}

void decide(WebKitPolicyDecision* decision, NavigationAction action) {
  if (action == NavigationAction::proceed) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
}

gboolean decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                       AppEvents& events) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string_view uri = raw ? raw : "";
    if (is_network_scheme(uri) || events.preview_navigation(uri) == NavigationAction::proceed) {
      // A refused http(s) navigation of the main frame is stopped by the web process before
      // its request leaves; a sub-frame's goes on, as the rules are not for frames.
      webkit_policy_decision_use(decision);
    } else {
      // Other schemes are never loaded here, in any frame; the main frame's links and forms to
      // them are reported by the bridge world and carried out there.
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
    const gchar* raw =
        webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    const std::string_view uri = raw ? raw : "";
    if (events.preview_navigation(uri) == NavigationAction::proceed) return FALSE;  // WebKit's own
    decide(decision, events.on_navigation(uri));
    return TRUE;
  }
  return FALSE;
}

gboolean load_failed(const gchar* failing_uri, GError* error, AppEvents& events) {
  // A request our web-process extension stopped: already carried out, nothing to show.
  if (failing_uri && refused_navigation_address() == failing_uri) return TRUE;
  // A refused navigation we stopped ourselves has been carried out already.
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
    const std::string_view uri = failing_uri ? failing_uri : "";
    return events.preview_navigation(uri) == NavigationAction::cancel;
  }
  const std::string_view uri = failing_uri ? failing_uri : "";
  if (!is_network_scheme(uri) || events.preview_navigation(uri) == NavigationAction::proceed) {
    return FALSE;
  }
  // The rules never wanted this page in the window: carry them out and show no error page.
  (void)events.on_navigation(uri);
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  gboolean handled = FALSE;
  at_edge("navigation",
          [&] { handled = decide_policy(decision, type, *static_cast<AppEvents*>(data)); });
  return handled;
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error,
                        gpointer data) {
  gboolean handled = FALSE;
  at_edge("load failure",
          [&] { handled = load_failed(failing_uri, error, *static_cast<AppEvents*>(data)); });
  return handled;
}

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  if (g_strcmp0(webkit_user_message_get_name(message), refused_navigation_message) != 0)
    return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) {
    const std::string uri = g_variant_get_string(parameters, nullptr);
    at_edge("refused navigation", [&] { (void)static_cast<AppEvents*>(data)->on_navigation(uri); });
  }
  return TRUE;
}

}  // namespace

void attach_navigation_gate(WebKitWebView* web_view, AppEvents& events) {
  g_signal_connect(web_view, "decide-policy", G_CALLBACK(on_decide_policy), &events);
  g_signal_connect(web_view, "load-failed", G_CALLBACK(on_load_failed), &events);
  g_signal_connect(web_view, "user-message-received", G_CALLBACK(on_user_message), &events);
}

void carry_out_main_frame_navigation(std::string_view uri, AppEvents& events) {
  // Addresses WebKit loads itself (http(s), our own scheme, data:, blob:, about:) are judged
  // where their loads are; this is only for the schemes it never loads.
  if (is_network_scheme(uri) || events.preview_navigation(uri) == NavigationAction::proceed) return;
  (void)events.on_navigation(uri);
}

}  // namespace orvanta::linux_shell
