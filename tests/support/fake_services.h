// Every service the application uses, as fakes that share one journal: the bundle a test hands
// to App, or a fake desktop hands to the start sequence.
#pragma once

#include "ports/desktop.h"
#include "support/fake_http_client.h"
#include "support/fake_platform.h"
#include "support/fake_update.h"

namespace orvanta::testing {

struct FakeServices {
  Services services() {
    return Services{shell,  folders, opener,  notifier,  autostart, schemes,
                    random, http,    dialogs, installer, clock};
  }

  Journal journal;
  FakeWindowShell shell{journal};
  FakeFolders folders;
  FakeOpener opener{journal};
  FakeNotifier notifier{journal};
  FakeAutostart autostart{journal};
  FakeSchemeRegistry schemes{journal};
  FakeRandom random;
  FakeHttpClient http;
  FakeDialogs dialogs;
  FakeInstaller installer{folders.root / "updates"};
  FakeClock clock;
};

}  // namespace orvanta::testing
