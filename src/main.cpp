// Orvanta Studio: parse the one start-up flag, check the dashboard origin, start the shell.
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/startup.h"
#include "build_config.h"
#include "platform/linux/run.h"

int main(int argc, char** argv) {
  using namespace orvanta;
  if (auto origin = parse_production_url(build::production_url); !origin) {
    return fatal(origin.error().message);
  }
  const std::vector<std::string> args(argv, argv + argc);
  const bool start_hidden = is_hidden_start(args);
  auto settings = build_settings();
  if (!settings) return fatal(settings.error().message);
  return linux_shell::run(*settings, start_hidden, args);
}
