// What the web view is answered for a request of the app's own origin: its two assets from
// memory, anything else there not found. Requests of any other origin never reach it, as the
// web view's filter holds only the app's origin; should one come, it is not found either.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvanta::windows_shell {

struct AssetResponse {
  int status = 404;
  std::wstring_view reason = L"Not Found";
  std::wstring headers;                   // "Content-Type: ..." for an asset, else empty
  std::span<const std::uint8_t> content;  // valid for the life of the process
};

AssetResponse app_asset_response(std::string_view uri);

}  // namespace orvanta::windows_shell
