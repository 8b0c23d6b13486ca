// Runs inside WebKit's web processes, where WebKit knows which frame does what.
//
// The caller stamp: for every document, before any script of it runs, it puts into our private
// script world the identity WebKit itself knows: which page (web view) the document belongs to
// and whether it is that page's main frame. The bridge relay in the same world copies this
// stamp into each message, so the application learns the caller's window and frame from
// WebKit, never from the page. Pop-ups share their opener's scripts and message handler in
// WebKitGTK, so without the page id a pop-up could not be told from the main window.
//
// The navigation guard: the application process cannot tell a main-frame navigation from a
// sub-frame's before the request leaves (WebKitGTK 2.50 has no such query on a navigation
// action). Here the request for the main frame's document can be recognised: when a main-frame
// load starts, the page's address becomes the address being loaded. A request for that address
// that the main window's link rules refuse is stopped before it is sent, and the application
// is told, so it carries the rules out (an external open) without the foreign server ever
// seeing the request. The rules are the core's own code, linked in here.
#include <webkit2/webkit-web-extension.h>

#include <string>

#include "base/names.h"
#include "base/settings.h"
#include "links/link_policy.h"
#include "shells/linux/gobject_ptr.h"
#include "shells/linux/navigation_messages.h"

namespace {

using orvanta::linux_shell::GObjectPtr;

const std::string bridge_world(orvanta::names::script_world);

struct Guard {
  orvanta::LinkPolicy policy;
  guint64 main_page;  // the page id of the application's main window
};
Guard* guard = nullptr;  // lives as long as the web process

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  GObjectPtr<JSCContext> context(webkit_frame_get_js_context_for_script_world(frame, world));
  GObjectPtr<JSCValue> stamp(jsc_value_new_object(context.get(), nullptr, nullptr));
  GObjectPtr<JSCValue> page_id(
      jsc_value_new_number(context.get(), static_cast<double>(webkit_web_page_get_id(page))));
  GObjectPtr<JSCValue> main_frame(jsc_value_new_boolean(context.get(), webkit_frame_is_main_frame(frame)));
  jsc_value_object_set_property(stamp.get(), "page", page_id.get());
  jsc_value_object_set_property(stamp.get(), "main", main_frame.get());
  GObjectPtr<JSCValue> global(jsc_context_get_global_object(context.get()));
  jsc_value_object_define_property_data(global.get(), "__orvantaStamp",
                                        JSC_VALUE_PROPERTY_ENUMERABLE, stamp.get());
}

bool is_main_document_request(WebKitWebPage* page, const char* uri, WebKitURIResponse* redirected) {
  const char* page_uri = webkit_web_page_get_uri(page);
  if (!page_uri || !uri) return false;
  if (g_strcmp0(page_uri, uri) == 0) return true;
  // A server redirect of the main document: the response being followed is for the page's
  // address.
  return redirected && g_strcmp0(webkit_uri_response_get_uri(redirected), page_uri) == 0;
}

gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request,
                         WebKitURIResponse* redirected, gpointer) {
  if (!guard || webkit_web_page_get_id(page) != guard->main_page) return FALSE;
  const char* uri = webkit_uri_request_get_uri(request);
  if (!uri || !(g_str_has_prefix(uri, "http:") || g_str_has_prefix(uri, "https:"))) return FALSE;
  if (!is_main_document_request(page, uri, redirected)) return FALSE;
  if (guard->policy.on_navigation(uri).action == orvanta::NavigationAction::proceed) return FALSE;
  GObjectPtr<WebKitUserMessage> message(webkit_user_message_new(
      orvanta::linux_shell::refused_navigation_message, g_variant_new_string(uri)));
  webkit_web_page_send_message_to_view(page, message.get(), nullptr, nullptr, nullptr);
  // Cancelling the load outright leaves the view on an empty document; pointed at our own
  // scheme instead, it fails without touching the network, and the page that was shown stays.
  webkit_uri_request_set_uri(request, orvanta::linux_shell::refused_navigation_address().c_str());
  return FALSE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
}

}  // namespace

// The application hands over the main window's page id as the extensions' start-up data.
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* data) {
  // The world lives as long as the web process.
  WebKitScriptWorld* world = webkit_script_world_new_with_name(bridge_world.c_str());
  g_signal_connect(world, "window-object-cleared", G_CALLBACK(on_window_object_cleared), nullptr);

  // The settings are compiled in; a build whose settings do not hold never starts the
  // application, so a failure here only leaves the guard off.
  auto settings = orvanta::build_settings();
  auto* value = const_cast<GVariant*>(data);
  if (settings && value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT64)) {
    guard = new Guard{orvanta::LinkPolicy::for_settings(*settings), g_variant_get_uint64(value)};
  }
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
