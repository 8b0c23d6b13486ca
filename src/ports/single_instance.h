// One instance per profile. The first start holds the lock and receives hand-overs; a later
// start hands its working folder and arguments to it and ends.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ports/error.h"

namespace orvanta {

// What a second start hands to the running instance.
struct Handover {
  std::string working_dir;
  std::vector<std::string> args;
};

class SingleInstance {
 public:
  enum class Role { first, second };
  virtual ~SingleInstance() = default;
  // Takes the lock of the profile named by `identifier`. When another instance holds it, sends
  // `mine` to that instance (giving up after the hand-over's own retries and time-out) and
  // answers `second`.
  virtual Result<Role> acquire(std::string_view identifier, const Handover& mine) = 0;
  // First instance only: from now on each hand-over reaches `on_handover` on the loop thread.
  virtual void listen(std::function<void(Handover)> on_handover) = 0;
};

}  // namespace orvanta
