#include "base/app_origin.h"

#include "base/names.h"

namespace orvanta {

bool is_app_origin(const url::Url& address) {
  return address.scheme() == names::app_scheme && address.hostname() == names::app_host &&
         !address.port_number();
}

std::string app_page_url(std::string_view path) {
  std::string url(names::app_scheme);
  url += "://";
  url += names::app_host;
  url += '/';
  url += path;
  return url;
}

}  // namespace orvanta
