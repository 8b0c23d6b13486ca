// The system's installer for an update package the core has downloaded and verified.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ports/error.h"

namespace orvanta {

class Installer {
 public:
  virtual ~Installer() = default;
  // The folder where packages are downloaded and wait for their installation: one of the
  // application's own, private to this user. Each package gets a folder of its own below it.
  virtual Result<std::filesystem::path> package_folder() = 0;
  // Starts the system's installer on `package`, the very file the caller verified (in a folder
  // of its own below package_folder()), without waiting for it. The installer starts the
  // application again with `restart_args` (the process's own arguments, without the program
  // path) once it is done. Answers success as soon as the installer runs: the file and its
  // folder are then the installer's, and the caller ends the process. An error means nothing
  // was started, and the file is still the caller's.
  virtual Status install(const std::filesystem::path& package,
                         const std::vector<std::string>& restart_args) = 0;
};

}  // namespace orvanta
