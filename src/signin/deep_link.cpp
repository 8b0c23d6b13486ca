#include "signin/deep_link.h"

#include <nlohmann/json.hpp>

namespace orvanta {

std::optional<url::Url> find_deep_link(const std::vector<std::string>& args) {
  if (args.size() != 2) return std::nullopt;
  auto parsed = url::Url::parse(args[1]);
  if (!parsed || parsed->scheme() != deep_link_scheme) return std::nullopt;
  return parsed;
}

std::vector<url::Url> sign_in_callbacks(std::string_view payload) {
  auto parsed = nlohmann::json::parse(payload, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_array()) return {};
  std::vector<url::Url> urls;
  for (const auto& element : parsed) {
    if (!element.is_string()) return {};
    auto address = url::Url::parse(element.get<std::string>());
    if (!address) return {};
    urls.push_back(*address);
  }
  std::vector<url::Url> callbacks;
  for (auto& address : urls) {
    if (address.scheme() == deep_link_scheme && address.hostname() == "auth") {
      callbacks.push_back(std::move(address));
    }
  }
  return callbacks;
}

}  // namespace orvanta
