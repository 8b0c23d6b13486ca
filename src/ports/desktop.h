// What a shell hands the core's start sequence: the steps only a platform can take. The core
// decides their order and what a failure means; each shell's main builds one of these and
// calls run_application().
#pragma once

#include <string>
#include <vector>

#include "ports/app_events.h"
#include "ports/autostart.h"
#include "ports/clock.h"
#include "ports/dialogs.h"
#include "ports/error.h"
#include "ports/log.h"
#include "ports/folders.h"
#include "ports/http_client.h"
#include "ports/installer.h"
#include "ports/notifier.h"
#include "ports/opener.h"
#include "ports/random.h"
#include "ports/scheme_registry.h"
#include "ports/single_instance.h"
#include "ports/window_shell.h"

namespace orvanta {

// The services the application uses, all owned by the desktop that made them.
struct Services {
  WindowShell& window_shell;
  Folders& folders;
  Opener& opener;
  Notifier& notifier;
  Autostart& autostart;
  SchemeRegistry& schemes;
  Random& random;
  // The update task's: HTTP and the clock on its own thread, dialogs and the installer on the
  // loop thread.
  HttpClient& http;
  Dialogs& dialogs;
  Installer& installer;
  Clock& clock;
};

// The values of this build a shell needs to build its services. What the product is (its name
// and identifier) is not among them: a shell reads it from base/names.h, the one place that
// hands it to the toolkit, the desktop entries and the registry alike.
struct DesktopOptions {
  std::string dashboard_host;
  std::vector<std::string> autostart_args;  // put behind the program path of a start at login
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  // The folder the process was started in.
  virtual std::string working_dir() = 0;
  virtual SingleInstance& single_instance() = 0;
  // Where this system keeps application logs; valid for the desktop's whole life.
  virtual Log& log() = 0;
  // Brings the toolkit up (opens the display). Only the first instance gets here.
  virtual Status start_toolkit() = 0;
  // Builds the window shell and every service around it.
  virtual Result<Services> start_services(const DesktopOptions& options) = 0;
  // Routes every platform event to `events` until detach().
  virtual void attach(AppEvents& events) = 0;
  // Runs the event loop until the application exits; answers the exit status.
  virtual int run() = 0;
  // Stops every route into the application (windows, tray, hand-overs, posted tasks) before
  // the application object is destroyed.
  virtual void detach() = 0;
};

}  // namespace orvanta
