#include "bridge/command_bridge.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <optional>

#include "base/app_origin.h"
#include "base/names.h"
#include "base/text.h"

namespace orvanta {
namespace {

using json = nlohmann::json;

std::string str(std::string_view s) { return std::string(s); }

PageAnswer not_allowed(std::string_view command) { return {false, refusal(command)}; }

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
    why =
        "invalid value: integer `" + std::to_string(value.get<std::int64_t>()) + "`, expected u32";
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
      why = "invalid length " + std::to_string(value.size()) +
            ", expected struct Notice with 2 elements";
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

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The \uXXXX escape at `i` (which points at the backslash), or nothing.
std::optional<unsigned> escape_at(std::string_view text, std::size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return std::nullopt;
  unsigned value = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    if (!is_hex(text[k])) return std::nullopt;
    const char c = text[k];
    value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return value;
}

// JavaScript strings may hold lone surrogates (a title cut in the middle of an emoji), which
// JSON.stringify writes as \uD83D escapes that no JSON reader turns into text. Each lone one
// becomes U+FFFD, as any other text that is not valid Unicode does; pairs stay as they are.
std::string replace_lone_surrogates(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!in_string) {
      if (c == '"') in_string = true;
      out.push_back(c);
      continue;
    }
    if (c == '"') {
      in_string = false;
      out.push_back(c);
      continue;
    }
    if (c != '\\' || i + 1 >= text.size()) {
      out.push_back(c);
      continue;
    }
    auto unit = escape_at(text, i);
    if (!unit) {  // any other escape: copied with the character it escapes
      out.append(text.substr(i, 2));
      ++i;
      continue;
    }
    if (*unit >= 0xD800 && *unit <= 0xDBFF) {
      auto next = escape_at(text, i + 6);
      if (next && *next >= 0xDC00 && *next <= 0xDFFF) {
        out.append(text.substr(i, 12));
        i += 11;
        continue;
      }
    }
    if (*unit >= 0xD800 && *unit <= 0xDFFF) {
      out.append("\\uFFFD");
    } else {
      out.append(text.substr(i, 6));
    }
    i += 5;
  }
  return out;
}

// A command's url argument: a string under "url".
std::optional<std::string> url_arg(const json& args, std::string_view command, PageAnswer& error) {
  auto url = args.find("url");
  if (url == args.end()) {
    error = invalid_args("url", command, missing_key(command, "url"));
    return std::nullopt;
  }
  if (!url->is_string()) {
    error = invalid_args("url", command,
                         "invalid type: " + str(type_name(*url)) + ", expected a string");
    return std::nullopt;
  }
  return url->get<std::string>();
}

PageAnswer run_start_url(PageCommands& commands, const json& args) {
  bool by_person = false;
  if (auto it = args.find("by_person"); it != args.end()) {
    if (!it->is_boolean()) {
      return invalid_args("by_person", "start_url",
                          "invalid type: " + str(type_name(*it)) + ", expected a boolean");
    }
    by_person = it->get<bool>();
  }
  return {true, json(commands.start_url(by_person)).dump()};
}

PageAnswer run_remember_page(PageCommands& commands, const json& args) {
  PageAnswer error;
  auto url = url_arg(args, "remember_page", error);
  if (!url) return error;
  commands.remember_page(*url);
  return {true, "null"};
}

PageAnswer run_open_external(PageCommands& commands, const json& args) {
  PageAnswer error;
  auto url = url_arg(args, "open_external", error);
  if (!url) return error;
  commands.open_external(*url);
  return {true, "null"};
}

PageAnswer run_set_badge(PageCommands& commands, const json& args) {
  auto count = args.find("count");
  if (count == args.end())
    return invalid_args("count", "set_badge", missing_key("set_badge", "count"));
  std::string why;
  auto value = to_count(*count, why);
  if (!value) return invalid_args("count", "set_badge", why);
  commands.set_badge(*value);
  return {true, "null"};
}

PageAnswer run_notify(PageCommands& commands, const json& args) {
  auto notice = args.find("notice");
  if (notice == args.end())
    return invalid_args("notice", "notify", missing_key("notify", "notice"));
  std::string why;
  auto value = to_notice(*notice, why);
  if (!value) return invalid_args("notice", "notify", why);
  commands.notify(*value);
  return {true, "null"};
}

struct Command {
  std::string_view name;
  bool own_page;        // the loader page on the app's own origin
  bool dashboard_page;  // a page of the dashboard origin
  PageAnswer (*run)(PageCommands&, const json& args);
};

// Every command a page can reach, who may call it and what runs. Nothing outside this table
// is callable.
constexpr std::array<Command, 5> commands{{
    {"start_url", true, false, run_start_url},
    {"remember_page", true, true, run_remember_page},
    {"open_external", true, true, run_open_external},
    {"set_badge", true, true, run_set_badge},
    {"notify", true, true, run_notify},
}};

}  // namespace

std::string with_bridge_texts(std::string source) {
  replace_all(source, "@REFUSAL_PREFIX@", names::refusal_prefix);
  replace_all(source, "@REFUSAL_SUFFIX@", names::refusal_suffix);
  replace_all(source, "@UNENCODABLE_PREFIX@", names::unencodable_prefix);
  replace_all(source, "@UNENCODABLE_SUFFIX@", names::unencodable_suffix);
  return source;
}

std::string refusal(std::string_view command) {
  std::string text(names::refusal_prefix);
  text += command;
  text += names::refusal_suffix;
  return text;
}

CallerKind CommandBridge::classify(const PageCaller& caller) const {
  // Only the top-level document of the main window may call anything; frames and pop-ups,
  // even on the dashboard's origin, are other callers.
  if (caller.window_label != names::main_window || !caller.top_frame) return CallerKind::other;
  auto address = url::Url::parse(caller.document_url);
  if (!address) return CallerKind::other;
  if (is_app_origin(*address)) return CallerKind::own_page;
  if (scope_.matches(*address)) return CallerKind::dashboard_page;
  return CallerKind::other;
}

PageAnswer CommandBridge::handle(const PageCaller& caller, std::string_view message) {
  if (message.size() > max_message_bytes) return not_allowed("");
  // Only a message with an escape in it can hold a lone surrogate; the rest need no mended copy.
  const bool escapes = message.find("\\u") != std::string_view::npos;
  json parsed =
      escapes ? json::parse(replace_lone_surrogates(message), nullptr, /*allow_exceptions=*/false)
              : json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return not_allowed("");
  auto cmd_it = parsed.find("cmd");
  if (cmd_it == parsed.end() || !cmd_it->is_string()) return not_allowed("");
  const std::string name = cmd_it->get<std::string>();

  // Scope first: a caller learns nothing about argument rules of what it may not call.
  const CallerKind kind = classify(caller);
  const Command* command = nullptr;
  for (const auto& c : commands) {
    if (c.name == name) command = &c;
  }
  const bool allowed = command && ((kind == CallerKind::own_page && command->own_page) ||
                                   (kind == CallerKind::dashboard_page && command->dashboard_page));
  if (!allowed) return not_allowed(name);

  static const json empty_args = json::object();
  auto args_it = parsed.find("args");
  const json& args = args_it == parsed.end() || args_it->is_null() ? empty_args : *args_it;
  if (!args.is_object()) {
    return {false, "invalid args for command `" + name +
                       "`: invalid type: " + str(type_name(args)) + ", expected a map"};
  }
  return command->run(commands_, args);
}

}  // namespace orvanta
