#include "shells/linux/web_window.h"

#include <cstdio>
#include <span>

#include "base/edge.h"
#include "base/names.h"
#include "base/text.h"
#include "base/zoom_steps.h"
#include "bridge/command_bridge.h"
#include "shells/linux/icon.h"
#include "shells/linux/navigation_gate.h"
#include "shells/linux/navigation_messages.h"
#include "shells/linux/stamped_message.h"
#include "shells/linux/window_activation.h"

namespace orvanta::embedded {
std::span<const unsigned char> bridge_shim_js();
std::span<const unsigned char> link_reports_js();
}  // namespace orvanta::embedded

namespace orvanta::linux_shell {
namespace {

// Our private script world: page scripts cannot reach anything registered in it.
const std::string bridge_world(names::script_world);
const std::string navigation_handler(names::navigation_handler);
const std::string navigation_signal = "script-message-received::" + navigation_handler;

GdkRGBA to_gdk(std::uint32_t rgba) {
  const RgbaChannels c = rgba_channels(rgba);
  return GdkRGBA{c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0};
}

std::string css_background(std::uint32_t rgba) {
  const RgbaChannels c = rgba_channels(rgba);
  char css[64];
  std::snprintf(css, sizeof css, "window { background-color: rgba(%u,%u,%u,%.3f); }",
                unsigned{c.red}, unsigned{c.green}, unsigned{c.blue}, c.alpha / 255.0);
  return css;
}

std::string text_of(std::span<const unsigned char> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The link reports with the name their handler is registered under, made once.
const std::string& link_reports_source() {
  static const std::string source = [] {
    std::string text = text_of(embedded::link_reports_js());
    replace_all(text, "@NAVIGATION_HANDLER@", names::navigation_handler);
    return text;
  }();
  return source;
}

void add_script(WebKitUserContentManager* content, const std::string& source,
                WebKitUserContentInjectedFrames frames, const char* world) {
  // A user script is a boxed type with its own reference count, not a GObject.
  std::unique_ptr<WebKitUserScript, decltype(&webkit_user_script_unref)> script(
      world ? webkit_user_script_new_for_world(source.c_str(), frames,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), frames,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr),
      &webkit_user_script_unref);
  webkit_user_content_manager_add_script(content, script.get());
}

}  // namespace

WebWindow::WebWindow(WindowHost& host, std::string label, bool is_main)
    : host_(host), label_(std::move(label)), is_main_(is_main) {}

std::unique_ptr<WebWindow> WebWindow::create_main(WindowHost& host, const MainWindowSpec& spec,
                                                  const std::string& start_url,
                                                  const RgbaImage* icon) {
  std::unique_ptr<WebWindow> window(new WebWindow(host, spec.label, true));
  window->build(&spec, nullptr, icon);
  // The web process's navigation guard learns which page is the main window before the first
  // load starts a web process.
  webkit_web_context_set_web_extensions_initialization_user_data(
      host.web_context(), g_variant_new_uint64(webkit_web_view_get_page_id(window->web_view_)));
  webkit_web_view_load_uri(window->web_view_, start_url.c_str());
  return window;
}

std::unique_ptr<WebWindow> WebWindow::create_popup(WindowHost& host, std::string label,
                                                   WebKitWebView* related, const RgbaImage* icon) {
  std::unique_ptr<WebWindow> window(new WebWindow(host, std::move(label), false));
  window->build(nullptr, related, icon);
  return window;
}

void WebWindow::build(const MainWindowSpec* spec, WebKitWebView* related, const RgbaImage* icon) {
  // Every window gets the bridge (so a pop-up's or a frame's calls are answered, with a
  // refusal); only the main window gets the page script and the link reports, and only for
  // top-level documents.
  content_.reset(webkit_user_content_manager_new());
  add_script(content_.get(), with_bridge_texts(text_of(embedded::bridge_shim_js())),
             WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, nullptr);
  if (spec && !spec->page_script.empty()) {
    add_script(content_.get(), spec->page_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr);
  }
  if (is_main_) {
    add_script(content_.get(), link_reports_source(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
               bridge_world.c_str());
    webkit_user_content_manager_register_script_message_handler_in_world(
        content_.get(), navigation_handler.c_str(), bridge_world.c_str());
    g_signal_connect(content_.get(), navigation_signal.c_str(), G_CALLBACK(on_navigation_message),
                     this);
  }

  if (related) {
    web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                             "user-content-manager", content_.get(), nullptr));
  } else {
    web_view_ =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", host_.web_context(),
                                     "user-content-manager", content_.get(), nullptr));
  }
  // Pop-ups open on the same colour as the main window.
  const std::uint32_t background_rgba =
      spec ? spec->background_rgba : names::window_background_rgba;
  const GdkRGBA background = to_gdk(background_rgba);
  webkit_web_view_set_background_color(web_view_, &background);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, spec ? spec->title.c_str() : "");
  if (spec) {
    gtk_window_set_default_size(window_, static_cast<int>(spec->width),
                                static_cast<int>(spec->height));
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(spec->min_width);
    hints.min_height = static_cast<int>(spec->min_height);
    gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  } else {
    gtk_window_set_default_size(window_, static_cast<int>(names::popup_width),
                                static_cast<int>(names::popup_height));
  }
  // The window paints the loader's colour before the web view's first frame.
  GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
  gtk_css_provider_load_from_data(css.get(), css_background(background_rgba).c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_)),
                                 GTK_STYLE_PROVIDER(css.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  if (icon) {
    if (auto pixbuf = pixbuf_from_rgba(*icon)) gtk_window_set_icon(window_, pixbuf.get());
  }
  // Drops are left to WebKit, which hands them to the page's own drag-and-drop handlers; the
  // shell registers no drop handling of its own.
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));
  gtk_widget_show(GTK_WIDGET(web_view_));

  // Pop-ups navigate as the web view decides; the rules are the main window's.
  if (is_main_) attach_navigation_gate(web_view_, host_.events());
  // Page commands arrive from the web-process extension as user messages, to the view whose
  // page sent them.
  g_signal_connect(web_view_, "user-message-received", G_CALLBACK(on_user_message), this);
  g_signal_connect(web_view_, "create", G_CALLBACK(on_create), this);
  g_signal_connect(web_view_, "close", G_CALLBACK(on_web_view_close), this);
  g_signal_connect(web_view_, "ready-to-show", G_CALLBACK(on_ready_to_show), this);
  g_signal_connect(web_view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key_press), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  placement_ = std::make_unique<GtkPlacement>(
      window_, web_view_,
      GtkPlacement::Listener{[this](ScreenPoint p) { host_.events().on_window_moved(label_, p); },
                             [this](PixelSize s) { host_.events().on_window_resized(label_, s); }});

  if (spec && spec->visible) gtk_widget_show(GTK_WIDGET(window_));
  // A hidden start still realises the window, so the web view loads and runs its pages.
  if (spec && !spec->visible) gtk_widget_realize(GTK_WIDGET(window_));
  // A new size reaches the view before its first frame at that size.
  if (is_main_) {
    g_signal_connect(web_view_, "size-allocate",
                     G_CALLBACK(+[](GtkWidget* view, GdkRectangle* allocation, gpointer self) {
                       static_cast<WebWindow*>(self)->upload_pool_.fit(view, allocation->width,
                                                                       allocation->height);
                     }),
                     this);
  }
}

WebWindow::~WebWindow() {
  if (placement_) placement_->detach();
  if (content_) g_signal_handlers_disconnect_by_data(content_.get(), this);
  if (!destroyed_ && window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(web_view_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
}

Status WebWindow::show() {
  placement_->before_show();
  gtk_widget_show(GTK_WIDGET(window_));
  return {};
}

Status WebWindow::hide() {
  placement_->before_hide();
  gtk_widget_hide(GTK_WIDGET(window_));
  return {};
}

Status WebWindow::focus() {
  present_with_token(window_, host_.take_activation_token());
  return {};
}

Status WebWindow::unminimise() {
  gtk_window_deiconify(window_);
  return {};
}

Result<bool> WebWindow::is_focused() { return static_cast<bool>(gtk_window_is_active(window_)); }

Result<bool> WebWindow::is_visible() {
  return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(window_)));
}

Status WebWindow::request_attention() {
  gtk_window_set_urgency_hint(window_, TRUE);
  return {};
}

Status WebWindow::set_taskbar_badge(std::uint32_t count, const RgbaImage*) {
  // Linux docks and panels show a count, not an overlay image.
  return host_.set_launcher_count(count);
}

Status WebWindow::navigate(const std::string& url) {
  webkit_web_view_load_uri(web_view_, url.c_str());
  return {};
}

void WebWindow::snapshot(std::string path, std::function<void(bool)> done) {
  struct Request {
    std::string path;
    std::function<void(bool)> done;
  };
  auto* request = new Request{std::move(path), std::move(done)};
  webkit_web_view_get_snapshot(
      web_view_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Request> request(static_cast<Request*>(data));
        CairoSurfacePtr surface(
            webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr));
        const bool ok =
            surface && cairo_surface_write_to_png(surface.get(), request->path.c_str()) ==
                           CAIRO_STATUS_SUCCESS;
        request->done(ok);
      },
      request);
}

GtkWidget* WebWindow::on_create(WebKitWebView* view, WebKitNavigationAction* action,
                                gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  // Every request for a new window, a link's target or a script's window.open, comes here.
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!self->is_main_) return nullptr;
  GtkWidget* popup = nullptr;
  at_edge("new window", [&] {
    if (self->host_.events().on_new_window(uri ? uri : "") == NewWindowAction::allow) {
      popup = GTK_WIDGET(self->host_.adopt_popup(view));
    }
  });
  return popup;
}

gboolean WebWindow::on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  if (g_strcmp0(webkit_user_message_get_name(message), command_message) != 0) return FALSE;
  auto* self = static_cast<WebWindow*>(data);
  // Refused unless the application answers; every call gets exactly one answer.
  PageAnswer answer{false, refusal("")};
  at_edge("page command", [&] {
    GVariant* parameters = webkit_user_message_get_parameters(message);
    const char* raw = parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)
                          ? g_variant_get_string(parameters, nullptr)
                          : "";
    const StampedMessage stamped = parse_stamped_message(raw);
    PageCaller caller{{}, stamped.main_frame, std::string(stamped.url)};
    if (stamped.page_id) caller.window_label = self->host_.label_of_page(*stamped.page_id);
    answer = self->host_.events().on_page_message(caller, stamped.message);
  });
  webkit_user_message_send_reply(
      message, webkit_user_message_new(command_message,
                                       g_variant_new("(bs)", answer.ok, answer.payload.c_str())));
  return TRUE;
}

void WebWindow::on_navigation_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                      gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  at_edge("main-frame navigation", [&] {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    GCharPtr raw(jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr);
    const StampedMessage stamped = parse_stamped_message(raw ? raw.get() : "");
    // Only the main window's own main frame: a pop-up shares this handler in WebKitGTK.
    if (!stamped.main_frame || !stamped.page_id ||
        self->host_.label_of_page(*stamped.page_id) != self->label_) {
      return;
    }
    carry_out_main_frame_navigation(stamped.message, self->host_.events());
  });
}

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  if (!self->is_main_) return FALSE;
  bool cancel = false;
  at_edge("close request", [&] { cancel = self->host_.events().on_close_requested(self->label_); });
  return cancel ? TRUE : FALSE;
}

namespace {

enum class ZoomKey { none, in, out, reset };

ZoomKey zoom_key_of(guint keyval) {
  switch (keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      return ZoomKey::in;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      return ZoomKey::out;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
    case GDK_KEY_KP_Insert:
      return ZoomKey::reset;
    default:
      return ZoomKey::none;
  }
}

// The zoom a key asks for: Control alone (Shift allowed, for the plus on the equals key), by
// the key's symbol or, under a layout whose number row types Arabic digits or other letters,
// by the same key in the first layout, as shortcuts in GTK are matched.
ZoomKey zoom_key(const GdkEventKey* event) {
  const auto modifiers =
      event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK);
  if (modifiers != GDK_CONTROL_MASK) return ZoomKey::none;
  if (const ZoomKey key = zoom_key_of(event->keyval); key != ZoomKey::none) return key;
  guint first_layout = 0;
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event->window));
  if (!gdk_keymap_translate_keyboard_state(keymap, event->hardware_keycode,
                                           GdkModifierType(event->state & GDK_SHIFT_MASK), 0,
                                           &first_layout, nullptr, nullptr, nullptr)) {
    return ZoomKey::none;
  }
  return zoom_key_of(first_layout);
}

}  // namespace

gboolean WebWindow::on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  const ZoomKey key = zoom_key(event);
  if (key == ZoomKey::none) return FALSE;  // the page has it
  at_edge("zoom", [&] {
    const double level = webkit_web_view_get_zoom_level(self->web_view_);
    webkit_web_view_set_zoom_level(self->web_view_, key == ZoomKey::in    ? zoom::step_in(level)
                                                    : key == ZoomKey::out ? zoom::step_out(level)
                                                                          : zoom::reset);
  });
  return TRUE;
}

gboolean WebWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  // The attention request has done its job once the user is here.
  gtk_window_set_urgency_hint(static_cast<WebWindow*>(data)->window_, FALSE);
  return FALSE;
}

void WebWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  self->destroyed_ = true;
  self->recovery_source_.reset();  // a closed window has nothing to recover
  self->placement_->detach();
  self->host_.on_window_destroyed(self);
}

void WebWindow::on_web_view_close(WebKitWebView*, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  // window.close() from a pop-up's page closes its window; the main window only hides.
  if (!self->is_main_) gtk_widget_destroy(GTK_WIDGET(self->window_));
}

void WebWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                          gpointer data) {
  // WebKit goes on using the view once its handlers return, so nothing is decided in here: a
  // pop-up destroyed inside its own view's signal took the application down with it. What
  // follows runs from the loop, and not at all should this window go first.
  auto* self = static_cast<WebWindow*>(data);
  WebProcessEnd why = WebProcessEnd::ended;
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      why = WebProcessEnd::crashed;
      break;
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      why = WebProcessEnd::out_of_memory;
      break;
    default:
      break;
  }
  self->process_end_ = why;
  self->recovery_source_ = GSourceId(g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<WebWindow*>(data);
        self->recovery_source_.forget();
        self->after_web_process_ended(self->process_end_);
        return G_SOURCE_REMOVE;
      },
      self, nullptr));
}

void WebWindow::after_web_process_ended(WebProcessEnd why) {
  // Whatever the reason (a crash, the memory limit, the system's killer), the view is dead
  // until it loads again: a load starts a new web process, with our scripts and bridge.
  std::optional<std::string> next;
  at_edge("web process ended", [&] { next = host_.events().on_web_process_ended(label_, why); });
  if (next) {
    webkit_web_view_load_uri(web_view_, next->c_str());
  } else if (!is_main_) {
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
}

void WebWindow::on_ready_to_show(WebKitWebView*, gpointer data) {
  gtk_widget_show(GTK_WIDGET(static_cast<WebWindow*>(data)->window_));
}

}  // namespace orvanta::linux_shell
