// The only way a page talks to the application: five commands, a permission scope decided from
// the shell's stamp of the caller, argument conversion, and one answer per call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/notice.h"
#include "ports/app_events.h"
#include "url/url.h"
#include "url/url_pattern.h"

namespace orvanta {

// What the commands do; implemented by the application.
class PageCommands {
 public:
  virtual ~PageCommands() = default;
  // `by_person`: a person asked (the loader's retry button), not the loader on its own.
  virtual std::string start_url(bool by_person) = 0;
  virtual void remember_page(const std::string& url) = 0;
  virtual void open_external(const std::string& url) = 0;
  virtual void set_badge(std::uint32_t count) = 0;
  virtual void notify(const Notice& notice) = 0;
};

enum class CallerKind { own_page, dashboard_page, other };

// Messages above this size are refused before they are parsed.
inline constexpr std::size_t max_message_bytes = 1 << 20;

// The refusal a caller gets for a command it may not call (or that does not exist).
std::string refusal(std::string_view command);

// A shell's page side of the bridge (its script source) with the texts it answers on its own
// filled in, so that both shells' pages get the same words: @REFUSAL_PREFIX@ and
// @REFUSAL_SUFFIX@ (refusal()), @UNENCODABLE_PREFIX@ and @UNENCODABLE_SUFFIX@.
std::string with_bridge_texts(std::string source);

class CommandBridge {
 public:
  CommandBridge(url::UrlPattern main_scope, PageCommands& commands)
      : scope_(std::move(main_scope)), commands_(commands) {}

  // `message` is the JSON text {"cmd": name, "args": {...}} sent by the bridge's page side.
  PageAnswer handle(const PageCaller& caller, std::string_view message);

  CallerKind classify(const PageCaller& caller) const;

 private:
  url::UrlPattern scope_;
  PageCommands& commands_;
};

}  // namespace orvanta
