#include "signin/deep_link.h"

#include "base/names.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace orvanta {

std::optional<url::Url> find_deep_link(const std::vector<std::string>& args,
                                       const std::vector<std::string>& schemes) {
  if (args.size() != 2) return std::nullopt;
  auto parsed = url::Url::parse(args[1]);
  if (!parsed || std::ranges::find(schemes, parsed->scheme()) == schemes.end()) return std::nullopt;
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
    if (address.scheme() == names::deep_link_scheme && address.hostname() == sign_in_callback_host) {
      callbacks.push_back(std::move(address));
    }
  }
  return callbacks;
}

void DeepLinkIntake::examine(const std::vector<std::string>& args) {
  auto link = find_deep_link(args, schemes_);
  if (!link) return;
  current_ = *link;
  const std::string payload = nlohmann::json::array({link->href()}).dump();
  for (const auto& handler : handlers_) handler(payload);
}

}  // namespace orvanta
