// Hands an address to the system's default handler, or reveals a file in a file manager.
#pragma once

#include <filesystem>
#include <string>

#include "ports/error.h"

namespace orvanta {

class Opener {
 public:
  virtual ~Opener() = default;
  virtual Status open(const std::string& url) = 0;
  virtual Status reveal(const std::filesystem::path& file) = 0;
};

}  // namespace orvanta
