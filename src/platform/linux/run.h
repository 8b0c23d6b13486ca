#pragma once

#include <string>
#include <vector>

#include "app/settings.h"

namespace orvanta::linux_shell {

// Brings up the Linux shell and runs the application; answers the process exit status.
int run(const AppSettings& settings, bool start_hidden, const std::vector<std::string>& args);

}  // namespace orvanta::linux_shell
