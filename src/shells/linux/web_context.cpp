#include "shells/linux/web_context.h"

#include <cstdlib>
#include <string>

#include "base/names.h"
#include "build_config.h"
#include "pages/assets.h"
#include "shells/linux/gobject_ptr.h"

namespace orvanta::linux_shell {
namespace {

// Serves the two shipped assets of the local app origin from memory.
void on_app_scheme_request(WebKitURISchemeRequest* request, gpointer) {
  const gchar* uri = webkit_uri_scheme_request_get_uri(request);
  GUriPtr parsed(g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr));
  std::optional<pages::Asset> asset;
  if (parsed && g_uri_get_host(parsed.get()) == std::string_view(names::app_host)) {
    asset = pages::asset(g_uri_get_path(parsed.get()));
  }
  if (!asset) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  // The bytes live for the whole process, so the stream can borrow them.
  GObjectPtr<GInputStream> stream(
      g_memory_input_stream_new_from_data(asset->bytes.data(), asset->bytes.size(), nullptr));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(asset->bytes.size())));
  webkit_uri_scheme_response_set_content_type(response.get(),
                                              std::string(asset->mime_type).c_str());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void choose_renderer() {
  // WebKitGTK's DMA-BUF renderer needs a GPU render node. Without one it falls back to software
  // GL, which on this kind of machine costs about 1.4 s before the first paint and ~95 MB more
  // memory than the non-DMA-BUF path. With a render node the default stays, so GPU desktops keep
  // hardware rendering. A user's own setting of the variable always wins.
  if (std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER")) return;
  GDirPtr dri(g_dir_open("/dev/dri", 0, nullptr));
  bool render_node = false;
  if (dri) {
    while (const gchar* name = g_dir_read_name(dri.get())) {
      if (g_str_has_prefix(name, "renderD")) render_node = true;
    }
  }
  if (!render_node) setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
}

Result<GObjectPtr<WebKitWebContext>> create_web_context(const std::filesystem::path& extensions_dir,
                                                        const std::filesystem::path& data_dir,
                                                        const std::filesystem::path& cache_dir,
                                                        std::string_view dashboard_host) {
  const std::string web_data = (data_dir / "webkit").string();
  const std::string web_cache = (cache_dir / "webkit").string();
  GObjectPtr<WebKitWebsiteDataManager> data_manager(webkit_website_data_manager_new(
      "base-data-directory", web_data.c_str(), "base-cache-directory", web_cache.c_str(), nullptr));
  GObjectPtr<WebKitWebContext> owned(
      webkit_web_context_new_with_website_data_manager(data_manager.get()));
  if (!owned) return fail("web-context", "cannot create the web context");
  WebKitWebContext* context = owned.get();
  if (!std::filesystem::exists(extensions_dir / "libcaller-stamp.so")) {
    return fail("web-context", "the web extension is missing from " + extensions_dir.string());
  }
  webkit_web_context_set_web_extensions_directory(context, extensions_dir.c_str());

  // Cookies are kept on disk so a signed-in user stays signed in across restarts.
  g_mkdir_with_parents(web_data.c_str(), 0700);
  const std::string cookies = (data_dir / "webkit" / "cookies.sqlite").string();
  webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context),
                                               cookies.c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

  const std::string scheme(names::app_scheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_app_scheme_request, nullptr,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  if (!build::test_cert_pem.empty()) {
    GError* raw = nullptr;
    const std::string pem(build::test_cert_pem);
    GObjectPtr<GTlsCertificate> cert(g_tls_certificate_new_from_pem(pem.c_str(), -1, &raw));
    GErrorPtr error(raw);
    if (!cert) return fail("web-context", "the compiled-in test certificate does not load");
    const std::string host(dashboard_host);
    webkit_web_context_allow_tls_certificate_for_host(context, cert.get(), host.c_str());
  }
  return owned;
}

}  // namespace orvanta::linux_shell
