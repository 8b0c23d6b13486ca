// Runs inside WebKit's web processes. For every document, before any script of it runs, it puts
// into our private script world the identity WebKit itself knows: which page (web view) the
// document belongs to and whether it is that page's main frame. The bridge relay in the same
// world copies this stamp into each message, so the application learns the caller's window and
// frame from WebKit, never from the page. Pop-ups share their opener's scripts and message
// handler in WebKitGTK, so without the page id a pop-up could not be told from the main window.
#include <webkit2/webkit-web-extension.h>

namespace {

constexpr const char* bridge_world = "orvanta-bridge";

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* stamp = jsc_value_new_object(context, nullptr, nullptr);
  JSCValue* page_id = jsc_value_new_number(context, static_cast<double>(webkit_web_page_get_id(page)));
  JSCValue* main_frame = jsc_value_new_boolean(context, webkit_frame_is_main_frame(frame));
  jsc_value_object_set_property(stamp, "page", page_id);
  jsc_value_object_set_property(stamp, "main", main_frame);
  JSCValue* global = jsc_context_get_global_object(context);
  jsc_value_object_define_property_data(global, "__orvantaStamp", JSC_VALUE_PROPERTY_ENUMERABLE,
                                        stamp);
  g_object_unref(global);
  g_object_unref(main_frame);
  g_object_unref(page_id);
  g_object_unref(stamp);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  // The world lives as long as the web process.
  WebKitScriptWorld* world = webkit_script_world_new_with_name(bridge_world);
  g_signal_connect(world, "window-object-cleared", G_CALLBACK(on_window_object_cleared), nullptr);
}
