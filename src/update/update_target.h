// Which manifest entries belong to this build: the target keys, most specific first, and the
// values of the endpoint placeholders.
#pragma once

#include <string>
#include <vector>

namespace orvanta::update {

enum class TargetOs { windows, linux };

struct UpdateTarget {
  std::string os;         // "windows", "linux"
  std::string arch;       // "x86_64"
  std::string installer;  // how this build was delivered ("nsis", "deb"); empty when unknown

  // "<os>-<arch>-<installer>" (only when the installer is known), then "<os>-<arch>".
  std::vector<std::string> keys() const;
};

// The target of a build for `os` on this processor architecture, delivered by that system's
// installer: NSIS on Windows, a .deb package on Linux.
UpdateTarget target_for(TargetOs os);

// The target of the running program, chosen when it is compiled.
UpdateTarget this_build_target();

}  // namespace orvanta::update
