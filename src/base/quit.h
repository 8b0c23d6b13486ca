// Quitting: every end of a running application that the user or the system asks for goes
// through here: the tray's quit, the end of the desktop session, the last window gone (a close
// with no tray to come back from) and an accepted update; so does a main window whose web view cannot be made again
// after its engine went. The other ends are failures, reported as such by the start
// sequence and the shells (a start that fails, a web view that cannot be made).
#pragma once

#include "ports/window_shell.h"

namespace orvanta {

// Used on the loop thread only, like every caller above, so its flag needs no lock.
class Quitting {
 public:
  explicit Quitting(WindowShell& window_shell) : window_shell_(window_shell) {}

  // From now on every close request closes the window. An accepted update begins here, before
  // it knows whether the installation goes ahead, and stays begun when it does not.
  void begin() { begun_ = true; }
  // Begins, then asks the shell to end the loop with status 0. The shell's exit work (saving
  // the window's place) runs as the loop ends.
  void quit();
  bool begun() const { return begun_; }

 private:
  WindowShell& window_shell_;
  bool begun_ = false;
};

}  // namespace orvanta
