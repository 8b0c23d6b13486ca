#include "app/startup.h"

#include <algorithm>
#include <cstdio>

namespace orvanta {

bool is_hidden_start(const std::vector<std::string>& args) {
  return std::ranges::find(args, hidden_flag) != args.end();
}

int fatal(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  return fatal_exit_status;
}

}  // namespace orvanta
