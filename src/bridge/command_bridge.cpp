#include "bridge/command_bridge.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <optional>

namespace orvanta {
namespace {

using json = nlohmann::json;

struct Grant {
  std::string_view name;
  bool own_page;
  bool dashboard_page;
};

// The whole permission scope. It only grants; nothing outside it is callable.
constexpr std::array<Grant, 5> grants{{
    {"start_url", true, false},
    {"remember_page", true, true},
    {"open_external", true, true},
    {"set_badge", true, true},
    {"notify", true, true},
}};

std::string str(std::string_view s) { return std::string(s); }

PageAnswer not_allowed(std::string_view command) {
  return {false, "Command " + str(command) + " not allowed by ACL"};
}

PageAnswer invalid_args(std::string_view key, std::string_view command, std::string_view why) {
  return {false, "invalid args `" + str(key) + "` for command `" + str(command) + "`: " + str(why)};
}

std::string missing_key(std::string_view command, std::string_view key) {
  return "command " + str(command) + " missing required key " + str(key);
}

const char* type_name(const json& value) { return value.type_name(); }

// A whole number 0..4294967295 written without a decimal point or exponent. nlohmann keeps
// the number's kind from its text, so 3.0 and 1e3 arrive as floats and are refused here.
std::optional<std::uint32_t> to_count(const json& value, std::string& why) {
  if (value.is_number_unsigned()) {
    auto n = value.get<std::uint64_t>();
    if (n <= 0xFFFFFFFFull) return static_cast<std::uint32_t>(n);
    why = "invalid value: integer `" + std::to_string(n) + "`, expected u32";
    return std::nullopt;
  }
  if (value.is_number_integer()) {
    why = "invalid value: integer `" + std::to_string(value.get<std::int64_t>()) + "`, expected u32";
    return std::nullopt;
  }
  if (value.is_number_float()) {
    why = "invalid type: floating point `" + value.dump() + "`, expected u32";
    return std::nullopt;
  }
  why = "invalid type: " + str(type_name(value)) + ", expected u32";
  return std::nullopt;
}

std::optional<Notice> to_notice(const json& value, std::string& why) {
  const json* title = nullptr;
  const json* body = nullptr;
  if (value.is_object()) {
    auto t = value.find("title");
    if (t == value.end()) {
      why = "missing field `title`";
      return std::nullopt;
    }
    title = &*t;
    auto b = value.find("body");
    if (b != value.end()) body = &*b;
  } else if (value.is_array()) {
    if (value.size() != 2) {
      why = "invalid length " + std::to_string(value.size()) + ", expected struct Notice with 2 elements";
      return std::nullopt;
    }
    title = &value[0];
    body = &value[1];
  } else {
    why = "invalid type: " + str(type_name(value)) + ", expected struct Notice";
    return std::nullopt;
  }
  if (!title->is_string()) {
    why = "invalid type: " + str(type_name(*title)) + ", expected a string";
    return std::nullopt;
  }
  Notice notice{title->get<std::string>(), std::nullopt};
  if (body && !body->is_null()) {
    if (!body->is_string()) {
      why = "invalid type: " + str(type_name(*body)) + ", expected a string";
      return std::nullopt;
    }
    notice.body = body->get<std::string>();
  }
  return notice;
}

}  // namespace

bool is_app_origin(const url::Url& address) {
  return (address.scheme() == "orvanta" && address.hostname() == "localhost") ||
         (address.scheme() == "https" && address.hostname() == "orvanta.localhost" &&
          !address.port_number());
}

CallerKind CommandBridge::classify(const PageCaller& caller) const {
  // Only the top-level document of the main window may call anything; frames and pop-ups,
  // even on the dashboard's origin, are other callers.
  if (caller.window_label != "main" || !caller.top_frame) return CallerKind::other;
  auto address = url::Url::parse(caller.document_url);
  if (!address) return CallerKind::other;
  if (is_app_origin(*address)) return CallerKind::own_page;
  if (scope_.matches(*address)) return CallerKind::dashboard_page;
  return CallerKind::other;
}

PageAnswer CommandBridge::handle(const PageCaller& caller, std::string_view message) {
  if (message.size() > max_message_bytes) return not_allowed("");
  json parsed = json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return not_allowed("");
  auto cmd_it = parsed.find("cmd");
  if (cmd_it == parsed.end() || !cmd_it->is_string()) return not_allowed("");
  const std::string command = cmd_it->get<std::string>();

  // Scope first: a caller learns nothing about argument rules of what it may not call.
  const CallerKind kind = classify(caller);
  const Grant* grant = nullptr;
  for (const auto& g : grants) {
    if (g.name == command) grant = &g;
  }
  const bool allowed = grant && ((kind == CallerKind::own_page && grant->own_page) ||
                                 (kind == CallerKind::dashboard_page && grant->dashboard_page));
  if (!allowed) return not_allowed(command);

  static const json empty_args = json::object();
  auto args_it = parsed.find("args");
  const json& args = args_it == parsed.end() || args_it->is_null() ? empty_args : *args_it;
  if (!args.is_object()) {
    return {false, "invalid args for command `" + command + "`: invalid type: " +
                       str(type_name(args)) + ", expected a map"};
  }

  if (command == "start_url") {
    return {true, json(commands_.start_url()).dump()};
  }
  if (command == "remember_page" || command == "open_external") {
    auto url = args.find("url");
    if (url == args.end()) return invalid_args("url", command, missing_key(command, "url"));
    if (!url->is_string()) {
      return invalid_args("url", command,
                          "invalid type: " + str(type_name(*url)) + ", expected a string");
    }
    if (command == "remember_page") {
      commands_.remember_page(url->get<std::string>());
    } else {
      commands_.open_external(url->get<std::string>());
    }
    return {true, "null"};
  }
  if (command == "set_badge") {
    auto count = args.find("count");
    if (count == args.end()) return invalid_args("count", command, missing_key(command, "count"));
    std::string why;
    auto value = to_count(*count, why);
    if (!value) return invalid_args("count", command, why);
    commands_.set_badge(*value);
    return {true, "null"};
  }
  // notify
  auto notice = args.find("notice");
  if (notice == args.end()) return invalid_args("notice", command, missing_key(command, "notice"));
  std::string why;
  auto value = to_notice(*notice, why);
  if (!value) return invalid_args("notice", command, why);
  commands_.notify(*value);
  return {true, "null"};
}

}  // namespace orvanta
