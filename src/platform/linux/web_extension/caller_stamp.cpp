// Runs inside WebKit's web processes. For every document, before any script of it runs, it puts
// into our private script world the identity WebKit itself knows: which page (web view) the
// document belongs to and whether it is that page's main frame. The bridge relay in the same
// world copies this stamp into each message, so the application learns the caller's window and
// frame from WebKit, never from the page. Pop-ups share their opener's scripts and message
// handler in WebKitGTK, so without the page id a pop-up could not be told from the main window.
#include <webkit2/webkit-web-extension.h>

#include <string>

#include "base/names.h"
#include "platform/linux/gobject_ptr.h"

namespace {

const std::string bridge_world(orvanta::names::script_world);

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  using orvanta::linux_shell::GObjectPtr;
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

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  // The world lives as long as the web process.
  WebKitScriptWorld* world = webkit_script_world_new_with_name(bridge_world.c_str());
  g_signal_connect(world, "window-object-cleared", G_CALLBACK(on_window_object_cleared), nullptr);
}
