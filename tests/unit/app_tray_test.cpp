// AppTray: the tray it builds and what its two handlers do.
#include "tray/app_tray.h"

#include <gtest/gtest.h>

#include "support/fake_platform.h"

namespace orvanta {
namespace {

using testing::FakeAutostart;
using testing::FakeWindowShell;
using testing::Journal;

// The calls of one successful show, in order. Journals are compared whole, so an added, dropped or
// moved call fails the tests that use this.
const Journal show_calls = {"window.main unminimise", "window.main show", "window.main focus"};

// The fakes write to one shared journal, which is how a test sees the order of calls across them.
// Members are initialised in declaration order, so the journal must stay above the two fakes that
// take it, and the shell above the Quitting built on it.
struct Fixture {
  Fixture() {
    shell.icon = RgbaImage{1, 1, {1, 2, 3, 4}};
    shell.add_window("main");
  }
  // Builds a tray on the fixture's fakes for the tests that drive its handlers. If creation fails,
  // this records a test failure and returns null.
  std::unique_ptr<AppTray> create() {
    auto tray = AppTray::create(quitting, shell, autostart);
    EXPECT_TRUE(tray.has_value());
    // Creation itself journals an autostart question and the tray call. Dropping them here lets a
    // test compare only what its handler did.
    journal.clear();
    return tray ? std::move(*tray) : nullptr;
  }
  Journal journal;
  FakeWindowShell shell{journal};
  FakeAutostart autostart{journal};
  Quitting quitting{shell};
};

TEST(AppTrayTest, BuildsTheMainTrayWithItsMenu) {
  struct Case {
    const char* name;
    bool enabled;
    bool ask_fails;
    bool checked;
  };
  const Case cases[] = {
      {"autostart_on", true, false, true},
      {"autostart_off", false, false, false},
      {"autostart_unreadable", true, true, false},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.autostart.enabled = c.enabled;
    f.autostart.ask_fails = c.ask_fails;
    // Goes to AppTray::create directly, because the fixture's create() would clear the journal
    // checked next. The returned tray is gone after this statement, so the spec is read from the
    // shell.
    ASSERT_TRUE(AppTray::create(f.quitting, f.shell, f.autostart).has_value()) << c.name;
    // Autostart is asked once and before the tray is made, since the check mark is part of the
    // spec handed to the shell.
    EXPECT_EQ(f.journal, (Journal{"autostart.ask", "shell.create_tray main"})) << c.name;

    const TraySpec& spec = f.shell.tray->spec;
    EXPECT_EQ(spec.tooltip, "Orvanta Studio");
    // Compares addresses, not pixels: the spec must point at the shell's own icon, so a copy would
    // fail.
    EXPECT_EQ(spec.image, &*f.shell.icon);
    using Kind = TrayMenuItem::Kind;
    // Must stop the test on a mismatch, because the loop below indexes four items.
    ASSERT_EQ(spec.menu.size(), 4u);
    const std::tuple<Kind, std::string, std::string, bool> expected[] = {
        {Kind::plain, "open", "فتح Orvanta Studio", false},
#ifdef _WIN32
        {Kind::check, "autostart", "التشغيل مع بدء Windows", c.checked},
#else
        {Kind::check, "autostart", "التشغيل عند تسجيل الدخول", c.checked},
#endif
        {Kind::separator, "", "", false},
        {Kind::plain, "quit", "إنهاء", false},
    };
    for (std::size_t i = 0; i < 4; ++i) {
      const auto& item = spec.menu[i];
      EXPECT_EQ(std::tie(item.kind, item.id, item.label, item.checked), expected[i])
          << c.name << " item " << i;
    }
  }
}

// A missing icon is no error: create() still expects a tray, and only the image pointer is null.
TEST(AppTrayTest, WithoutWindowIconTheTrayHasNoImage) {
  Fixture f;
  f.shell.icon.reset();
  f.create();
  EXPECT_EQ(f.shell.tray->spec.image, nullptr);
}

TEST(AppTrayTest, FailedTrayCreationIsReturned) {
  Fixture f;
  f.shell.fail_create_tray = true;
  EXPECT_FALSE(AppTray::create(f.quitting, f.shell, f.autostart).has_value());
}

// Each click asks for the state, switches to its opposite, asks again and sets the mark. In the
// failed-switch row autostart is on, so disable is called; it fails, the second question still
// answers on, and the mark becomes true.
TEST(AppTrayTest, AutostartItemTogglesAndShowsTheStateReadBack) {
  struct Case {
    const char* name;
    bool enabled;
    bool ask_fails;
    bool switch_fails;
    Journal expected;
  };
  const Case cases[] = {
      {"on_to_off",
       true,
       false,
       false,
       {"autostart.ask", "autostart.disable", "autostart.ask", "tray.checked autostart false"}},
      {"off_to_on",
       false,
       false,
       false,
       {"autostart.ask", "autostart.enable", "autostart.ask", "tray.checked autostart true"}},
      // Unreadable counts as off; when it stays unreadable the mark shows the target.
      {"unreadable_switches_on",
       false,
       true,
       false,
       {"autostart.ask", "autostart.enable", "autostart.ask", "tray.checked autostart true"}},
      // The switch failed, so the state read back (still on) wins over the target.
      {"failed_switch_shows_the_truth",
       true,
       false,
       true,
       {"autostart.ask", "autostart.disable", "autostart.ask", "tray.checked autostart true"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    auto tray = f.create();
    // Set only after the tray is built, so the handler has to ask afresh; a state remembered from
    // creation would not match every row.
    f.autostart.enabled = c.enabled;
    f.autostart.ask_fails = c.ask_fails;
    f.autostart.switch_fails = c.switch_fails;
    tray->on_menu("autostart");
    EXPECT_EQ(f.journal, c.expected) << c.name;
  }
}

// Starting from on, the first click disables and the second enables again. This shows that the
// second click works from the state the first one left.
TEST(AppTrayTest, ToggleTwiceReturnsToTheStart) {
  Fixture f;
  f.autostart.enabled = true;
  auto tray = f.create();
  tray->on_menu("autostart");
  tray->on_menu("autostart");
  EXPECT_TRUE(f.autostart.enabled);
  EXPECT_EQ(f.journal.back(), "tray.checked autostart true");
}

TEST(AppTrayTest, QuitSetsQuittingBeforeExiting) {
  Fixture f;
  auto tray = f.create();
  bool quitting_at_exit = false;
  // Samples the flag at the moment of exit. Looking only after on_menu returns could not tell
  // whether it was set before or after the exit call.
  f.shell.on_exit = [&](int) { quitting_at_exit = f.quitting.begun(); };
  tray->on_menu("quit");
  EXPECT_TRUE(quitting_at_exit);
  EXPECT_EQ(f.journal, Journal{"shell.exit 0"});
}

// Ids match exactly, case included: "open" shows the window, while "Open" leaves the journal
// empty.
TEST(AppTrayTest, MenuItemsByExactId) {
  const std::pair<const char*, Journal> cases[] = {
      {"open", show_calls},
      {"Open", {}},
      {"", {}},
      {"tray-hint", {}},
  };
  for (const auto& [id, expected] : cases) {
    Fixture f;
    auto tray = f.create();
    tray->on_menu(id);
    EXPECT_EQ(f.journal, expected) << '"' << id << '"';
    EXPECT_FALSE(f.quitting.begun());
  }
}

TEST(AppTrayTest, OnlyALeftButtonReleaseShowsTheWindow) {
  using K = TrayEvent::Kind;
  using B = TrayEvent::Button;
  using S = TrayEvent::State;
  const std::pair<TrayEvent, bool> cases[] = {
      {{K::click, B::left, S::up}, true},         {{K::click, B::left, S::down}, false},
      {{K::click, B::right, S::up}, false},       {{K::click, B::middle, S::up}, false},
      {{K::double_click, B::left, S::up}, false}, {{K::enter, B::left, S::up}, false},
      {{K::move, B::left, S::up}, false},         {{K::leave, B::left, S::up}, false},
  };
  // Kind, button and state must all match. The double-click row has the right button and state and
  // still must do nothing.
  for (const auto& [event, shows] : cases) {
    Fixture f;
    auto tray = f.create();
    tray->on_event(event);
    EXPECT_EQ(f.journal, shows ? show_calls : Journal{})
        << "kind " << int(event.kind) << " button " << int(event.button) << " state "
        << int(event.state);
  }
}

TEST(AppTrayTest, OpenWithoutMainWindowDoesNothing) {
  Fixture f;
  auto tray = f.create();
  // The window goes away after the tray is built, so both routes to showing it, the menu item and
  // the click, must cope with its absence when they run.
  f.shell.windows.clear();
  tray->on_menu("open");
  tray->on_event({TrayEvent::Kind::click, TrayEvent::Button::left, TrayEvent::State::up});
  EXPECT_TRUE(f.journal.empty());
}

}  // namespace
}  // namespace orvanta
