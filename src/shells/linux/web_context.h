// The one web context of the process: persistent profile, our local app scheme, and the one
// extra certificate a test build trusts.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <string_view>

#include "ports/error.h"
#include "shells/linux/gobject_ptr.h"

namespace orvanta::linux_shell {

// Picks the renderer before any web process starts (see the comment in the source).
void choose_renderer();

// Creates the context. `data_dir` holds the profile (cookies, storage); `cache_dir` the cache;
// `extensions_dir` our web-process extension, which stamps page-command callers.
Result<GObjectPtr<WebKitWebContext>> create_web_context(const std::filesystem::path& extensions_dir,
                                                        const std::filesystem::path& data_dir,
                                                        const std::filesystem::path& cache_dir,
                                                        std::string_view dashboard_host);

}  // namespace orvanta::linux_shell
