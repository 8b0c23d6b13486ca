// Text from the network shown inside an error message: free of secrets as the log makes it
// (before the cut, so the cut cannot hide where a secret ends), quoted, cut short at a
// character boundary and with control bytes escaped, since the message may reach a terminal.
#pragma once

#include <string>
#include <string_view>

namespace orvanta::update {

std::string quote_untrusted(std::string_view untrusted, std::size_t limit = 120);

}  // namespace orvanta::update
