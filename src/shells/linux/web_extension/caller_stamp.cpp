// Runs inside WebKit's web processes, where WebKit knows which frame does what.
//
// The caller stamp: for every document our private script world runs in (the main window's
// top-level ones), before any script of it runs, it puts there the identity WebKit itself
// knows: which page (web view) the document belongs to and whether it is that page's main
// frame. The link reports in that world copy it into each report, so the application learns
// the reporting window and frame from WebKit, never from the page.
//
// The command channel: every document's own script world gets one native function, taken and
// hidden by the page side of the bridge before any script of the page runs. It sends the
// command to the application as a user message, stamped here with the page and the frame as
// WebKit knows them, and settles the call with the answer. The document's address comes from
// the page side, read through the location's own getter, which no page script can replace
// (WebKit's frame address here is the address being loaded, not the document's). Whoever holds
// the function can say anything but which page and frame it speaks for.
//
// The navigation guard: the application process cannot tell a main-frame navigation from a
// sub-frame's before the request leaves (WebKitGTK 2.50 has no such query on a navigation
// action). Here the request for the main frame's document can be recognised: when a main-frame
// load starts, the page's address becomes the address being loaded. A request for that address
// that the main window's link rules refuse is stopped before it is sent, and the application
// is told, so it carries the rules out (an external open) without the foreign server ever
// seeing the request. The rules are the core's own code, linked in here.
//
// The loader's leftovers: once a page has moved from one of our own pages to another document,
// the memory the old one freed goes back to the system.
#include <webkit2/webkit-web-extension.h>

#include <malloc.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/app_origin.h"
#include "base/names.h"
#include "base/settings.h"
#include "links/link_policy.h"
#include "shells/linux/gobject_ptr.h"
#include "shells/linux/navigation_messages.h"

namespace {

using orvanta::linux_shell::GCharPtr;
using orvanta::linux_shell::GObjectPtr;

const std::string bridge_world(orvanta::names::script_world);

struct Guard {
  orvanta::LinkPolicy policy;
  guint64 main_page;  // the page id of the application's main window
};
Guard* guard = nullptr;  // lives as long as the web process
WebKitWebExtension* web_extension = nullptr;

// The property the page side takes the command channel from; it deletes it at once.
constexpr const char* channel_property = "__orvantaSend";
constexpr const char* unavailable = "the desktop bridge is not available in this document";

// Who calls through one document's channel: WebKit's own page and frame, never the page's word.
struct Caller {
  guint64 page_id;
  GObjectPtr<WebKitFrame> frame;
};

// One call on its way: the page side's two settling functions, exactly one of which is called.
struct PendingCall {
  GObjectPtr<JSCValue> resolve;
  GObjectPtr<JSCValue> reject;
};

void settle(JSCValue* function, const char* text) {
  GObjectPtr<JSCValue> ignored(jsc_value_function_call(function, G_TYPE_STRING, text, G_TYPE_NONE));
  jsc_context_clear_exception(jsc_value_get_context(function));
}

void on_command_answer(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
  GError* error = nullptr;
  GObjectPtr<WebKitUserMessage> answer(
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error));
  if (!answer) {
    // The window went away, or nothing there took the message.
    g_clear_error(&error);
    settle(call->reject.get(), unavailable);
    return;
  }
  GVariant* parameters = webkit_user_message_get_parameters(answer.get());
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(bs)"))) {
    settle(call->reject.get(), unavailable);
    return;
  }
  gboolean ok = FALSE;
  const char* text = nullptr;
  g_variant_get(parameters, "(b&s)", &ok, &text);
  settle(ok ? call->resolve.get() : call->reject.get(), text);
}

void send_command(JSCValue* address, JSCValue* request, JSCValue* resolve, JSCValue* reject,
                  gpointer data) {
  const auto* caller = static_cast<const Caller*>(data);
  if (!jsc_value_is_function(resolve) || !jsc_value_is_function(reject)) return;
  WebKitWebPage* page = webkit_web_extension_get_page(web_extension, caller->page_id);
  if (!page || !jsc_value_is_string(address) || !jsc_value_is_string(request)) {
    settle(reject, unavailable);
    return;
  }
  GCharPtr url(jsc_value_to_string(address));
  GCharPtr command(jsc_value_to_string(request));
  // A serialised address never holds a raw line break; one that does is nobody's.
  const bool known_address = std::strchr(url.get(), '\n') == nullptr;
  std::string text = std::to_string(caller->page_id);
  text += webkit_frame_is_main_frame(caller->frame.get()) ? "\n1\n" : "\n0\n";
  text += known_address ? url.get() : "";
  text += '\n';
  text += command.get();
  GObjectPtr<WebKitUserMessage> message(webkit_user_message_new(
      orvanta::linux_shell::command_message, g_variant_new_string(text.c_str())));
  auto* call = new PendingCall{GObjectPtr<JSCValue>(JSC_VALUE(g_object_ref(resolve))),
                               GObjectPtr<JSCValue>(JSC_VALUE(g_object_ref(reject)))};
  webkit_web_page_send_message_to_view(page, message.get(), nullptr, on_command_answer, call);
}

void on_page_world_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer) {
  GObjectPtr<JSCContext> context(webkit_frame_get_js_context_for_script_world(frame, world));
  auto* caller = new Caller{webkit_web_page_get_id(page),
                            GObjectPtr<WebKitFrame>(WEBKIT_FRAME(g_object_ref(frame)))};
  GObjectPtr<JSCValue> channel(jsc_value_new_function(
      context.get(), nullptr, G_CALLBACK(send_command), caller,
      +[](gpointer data) { delete static_cast<Caller*>(data); }, G_TYPE_NONE, 4, JSC_TYPE_VALUE,
      JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE));
  GObjectPtr<JSCValue> global(jsc_context_get_global_object(context.get()));
  // Configurable, so the page side can delete it.
  jsc_value_object_define_property_data(global.get(), channel_property,
                                        JSC_VALUE_PROPERTY_CONFIGURABLE, channel.get());
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  GObjectPtr<JSCContext> context(webkit_frame_get_js_context_for_script_world(frame, world));
  GObjectPtr<JSCValue> stamp(jsc_value_new_object(context.get(), nullptr, nullptr));
  GObjectPtr<JSCValue> page_id(
      jsc_value_new_number(context.get(), static_cast<double>(webkit_web_page_get_id(page))));
  GObjectPtr<JSCValue> main_frame(
      jsc_value_new_boolean(context.get(), webkit_frame_is_main_frame(frame)));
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

// What the loader page freed (its logo's pixels, the surfaces its animation drew, fonts) stays
// in the process's malloc heap, about 3 MB, for as long as the dashboard then runs in the same
// process. So when a page moves from one of our own pages to another document, the heap's free
// memory goes back to the system, once the old document has had a moment to be let go.
constexpr guint heap_release_delay_s = 2;
constexpr const char* on_own_page_key = "orvanta-on-own-page";

void on_document_loaded(WebKitWebPage* page, gpointer) {
  const char* uri = webkit_web_page_get_uri(page);
  const auto address = uri ? orvanta::url::Url::parse(uri) : std::nullopt;
  const bool own = address && orvanta::is_app_origin(*address);
  const bool left_own = !own && g_object_get_data(G_OBJECT(page), on_own_page_key);
  g_object_set_data(G_OBJECT(page), on_own_page_key, GINT_TO_POINTER(own ? 1 : 0));
  if (!left_own) return;
  g_timeout_add_seconds(
      heap_release_delay_s,
      +[](gpointer) -> gboolean {
        malloc_trim(0);
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
  g_signal_connect(page, "document-loaded", G_CALLBACK(on_document_loaded), nullptr);
}

}  // namespace

// The application hands over the main window's page id as the extensions' start-up data.
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* data) {
  // The world lives as long as the web process.
  WebKitScriptWorld* world = webkit_script_world_new_with_name(bridge_world.c_str());
  g_signal_connect(world, "window-object-cleared", G_CALLBACK(on_window_object_cleared), nullptr);
  web_extension = extension;
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_page_world_cleared), nullptr);

  // The settings are compiled in; a build whose settings do not hold never starts the
  // application, so a failure here only leaves the guard off.
  auto settings = orvanta::build_settings();
  auto* value = const_cast<GVariant*>(data);
  if (settings && value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT64)) {
    guard = new Guard{orvanta::LinkPolicy::for_settings(*settings), g_variant_get_uint64(value)};
  }
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
