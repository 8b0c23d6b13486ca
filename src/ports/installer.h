// The system's installer for an update package the core has verified.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ports/error.h"

namespace orvanta {

class Installer {
 public:
  virtual ~Installer() = default;
  // Writes `package` to a new private temporary file and starts the system's installer on it,
  // without waiting for it. The installer starts the application again with `restart_args` (the
  // process's own arguments, without the program path) once it is done. Answers success as soon
  // as the installer runs; the caller then ends the process. An error means nothing was
  // started and nothing of the package is left behind.
  virtual Status install(std::span<const std::uint8_t> package,
                         const std::vector<std::string>& restart_args) = 0;
};

}  // namespace orvanta
