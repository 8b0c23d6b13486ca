/*
 * Answers a request for one of the application's own pages with the asset found under the
 * address's path.
 */
#include "shells/windows/app_assets.h"

#include "base/app_origin.h"
#include "pages/assets.h"
#include "shells/windows/wide_text.h"
#include "url/url.h"

namespace orvanta::windows_shell {

AssetResponse app_asset_response(std::string_view uri) {
  const auto address = url::Url::parse(uri);
  if (!address || !is_app_origin(*address)) return {};
  const auto asset = pages::asset(address->pathname());
  // An unparsable address, a foreign origin and an unknown path get the same default response.
  if (!asset) return {};
  return AssetResponse{200, L"OK", L"Content-Type: " + to_wide(asset->mime_type), asset->bytes};
}

}  // namespace orvanta::windows_shell
