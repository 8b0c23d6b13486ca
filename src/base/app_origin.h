// The local app origin that serves the loader page: its addresses and how to recognise them.
#pragma once

#include <string>
#include <string_view>

#include "url/url.h"

namespace orvanta {

// True for an address on the app's own origin as this build's shell serves it.
bool is_app_origin(const url::Url& address);

// The address of `path` (without a leading slash) on the app's own origin.
std::string app_page_url(std::string_view path);

}  // namespace orvanta
