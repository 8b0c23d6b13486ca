// Text from the network shown inside an error message: quoted, cut short and with control
// bytes escaped, since the message may reach a terminal.
#pragma once

#include <string>
#include <string_view>

namespace orvanta::update {

std::string quote_untrusted(std::string_view untrusted, std::size_t limit = 120);

}  // namespace orvanta::update
