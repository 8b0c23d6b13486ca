// Orvanta Studio on Linux: the core's start sequence on the GTK desktop.
#include <string>
#include <vector>

#include "app/startup.h"
#include "shells/linux/desktop_gtk.h"

int main(int argc, char** argv) {
  orvanta::linux_shell::LinuxDesktop desktop;
  return orvanta::run_application(desktop, std::vector<std::string>(argv, argv + argc));
}
