// Hands an address to the system's default handler, or reveals a file in a file manager.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "ports/error.h"

namespace orvanta {

class Opener {
 public:
  // How an open or a reveal ended, handed over once on the loop thread: before the call
  // returns where the system answers at once, later where the launch completes in the
  // background, so a failure found only then still reaches whoever asked.
  using Done = std::function<void(Status)>;
  virtual ~Opener() = default;
  virtual void open(const std::string& url, Done done) = 0;
  virtual void reveal(const std::filesystem::path& file, Done done) = 0;
};

}  // namespace orvanta
