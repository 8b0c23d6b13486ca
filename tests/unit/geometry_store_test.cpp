#include "geometry/geometry_store.h"

#include <gtest/gtest.h>

#include <fstream>

#ifndef _WIN32
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "support/fake_platform.h"

namespace orvanta {
namespace {

using namespace testing;

std::string read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const std::filesystem::path& p, std::string_view content) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

// A store over a temporary data folder and a shell with a main window.
struct Fixture {
  Fixture() : shell(journal), window(shell.add_window("main")) {}
  std::filesystem::path file() { return *folders.data_dir() / geometry_file_name; }
  void save_record(const WindowGeometry& record) {
    write(file(), write_geometry_file({{"main", record}}));
  }
  // A store that has loaded the file and restored the main window from it.
  GeometryStore& start() {
    store.load();
    window.geometry.calls.clear();
    store.on_window_created(window);
    return store;
  }
  FakePlacement& placement() { return window.geometry; }

  Journal journal;
  FakeFolders folders;
  FakeWindowShell shell;
  FakeWindow& window;
  GeometryStore store{folders};
};

const WindowGeometry normal{.width = 1000, .height = 700, .x = 100, .y = 80};

struct RestoreCase {
  const char* what;
  WindowGeometry record;
  std::vector<Monitor> monitors;
  std::vector<std::string> calls;
};

TEST(GeometryStore, CentredInAnArea) {
  struct Case {
    const char* name;
    MonitorArea area;
    PixelSize size;
    ScreenPoint expected;
  };
  const Case cases[] = {
      {"a work area below a top task bar", {0, 40, 1920, 1040}, {1320, 840}, {300, 140}},
      {"an odd pixel goes right and down", {0, 0, 1001, 701}, {900, 700}, {50, 0}},
      {"a monitor left of the primary", {-1280, 0, 1280, 1024}, {900, 700}, {-1090, 162}},
      {"larger than the area: overhangs both sides", {0, 0, 800, 600}, {1001, 700}, {-100, -50}},
      {"a frame of the same size", {10, 20, 900, 700}, {900, 700}, {10, 20}},
  };
  for (const auto& c : cases) EXPECT_EQ(centred_in(c.area, c.size), c.expected) << c.name;
}

TEST(GeometryStore, RestoresOntoTheMonitors) {
  // Work areas less a panel: along the top of the first monitor, along the left of the second.
  const std::vector<Monitor> one{{{0, 0, 1920, 1080}, {0, 32, 1920, 1048}}};
  const std::vector<Monitor> two{{{0, 0, 1920, 1080}, {0, 32, 1920, 1048}},
                                 {{-1280, -200, 1280, 1024}, {-1232, -200, 1232, 1024}}};
  const std::vector<Monitor> no_work_area{{{0, 0, 1920, 1080}, {}}};
  auto at = [](std::int32_t x, std::int32_t y) {
    WindowGeometry r = normal;
    r.x = x, r.y = y;
    return r;
  };
  auto sized = [&](WindowGeometry r, std::uint32_t width, std::uint32_t height) {
    r.width = width, r.height = height;
    return r;
  };
  auto restored = [](std::string position, std::string size) {
    std::vector<std::string> calls{"set_decorated true", "monitors"};
    if (!position.empty()) calls.push_back("set_outer_position " + position);
    calls.push_back("set_inner_size " + size);
    calls.push_back("set_fullscreen false");
    return calls;
  };
  WindowGeometry maximised = at(0, 0);
  maximised.maximized = true, maximised.prev_x = 240, maximised.prev_y = 160;
  WindowGeometry maximised_off = maximised;
  maximised_off.prev_x = 4000;  // its place before maximising is on no monitor now
  WindowGeometry bare = at(10, 10);
  bare.decorated = false, bare.fullscreen = true;
  const std::vector<std::string> placed{"set_decorated true", "monitors",
                                        "set_outer_position 100,80", "set_inner_size 1000x700",
                                        "set_fullscreen false"};
  const std::vector<std::string> unplaced{"set_decorated true", "monitors",
                                          "set_inner_size 1000x700", "set_fullscreen false"};
  auto with_position = [](std::string position) {
    return std::vector<std::string>{"set_decorated true", "monitors",
                                    "set_outer_position " + position, "set_inner_size 1000x700",
                                    "set_fullscreen false"};
  };
  const std::vector<RestoreCase> cases = {
      {"on the monitor", normal, one, placed},
      {"top-left corner off-screen, the others on", at(-900, -600), one,
       with_position("-900,-600")},
      {"only the bottom-right corner on", at(-999, -699), one, with_position("-999,-699")},
      {"bottom-right corner just off",
       at(-1001, -701),
       one,
       {"set_decorated true", "monitors", "set_inner_size 1000x700", "set_fullscreen false"}},
      {"on no monitor", at(1920, 0), one, unplaced},
      {"on a second monitor left of and above the first", at(-1270, -190), two,
       with_position("-1270,-190")},
      {"far off, where a sum in 32 bits would wrap", at(2147483000, 2147483000), one, unplaced},
      {"maximised: its place before maximising",
       maximised,
       one,
       {"set_decorated true", "monitors", "set_outer_position 240,160", "set_inner_size 1000x700",
        "maximise", "set_fullscreen false"}},
      {"maximised, that place gone",
       maximised_off,
       one,
       {"set_decorated true", "monitors", "set_inner_size 1000x700", "maximise",
        "set_fullscreen false"}},
      {"no frame, full-screen",
       bare,
       one,
       {"set_decorated false", "monitors", "set_outer_position 10,10", "set_inner_size 1000x700",
        "set_fullscreen true"}},
      // Never larger than the work area of the monitor it comes back on.
      {"the largest size a window system takes", sized(normal, 32767, 32767), one,
       restored("100,80", "1920x1048")},
      {"as wide as the monitor, taller than its work area", sized(normal, 1920, 1080), one,
       restored("100,80", "1920x1048")},
      {"just inside the work area", sized(normal, 1920, 1048), one,
       restored("100,80", "1920x1048")},
      {"on the second monitor, larger than its work area", sized(at(-1270, -190), 4000, 3000), two,
       restored("-1270,-190", "1232x1024")},
      {"on no monitor: the first monitor's work area", sized(at(5000, 5000), 4000, 3000), two,
       restored("", "1920x1048")},
      {"a system naming no work area: the whole monitor", sized(normal, 32767, 32767), no_work_area,
       restored("100,80", "1920x1080")},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.save_record(c.record);
    f.placement().monitor_list = c.monitors;
    f.start();
    EXPECT_EQ(f.placement().calls, c.calls) << c.what;
    EXPECT_EQ(f.store.record("main"), c.record) << c.what;
  }
}

TEST(GeometryStore, AFailedStepEndsTheRestore) {
  Fixture f;
  f.save_record(normal);
  f.placement().fail_on = "monitors";
  f.start();
  EXPECT_EQ(f.placement().calls, (std::vector<std::string>{"set_decorated true", "monitors"}));
  EXPECT_EQ(f.store.record("main"), normal);
}

TEST(GeometryStore, WithoutASavedRecordTheWindowIsMeasured) {
  // No file, an unusable one, and one holding only the default record: the window keeps the
  // place it was created at, and that becomes its record.
  for (std::optional<std::string> content :
       {std::optional<std::string>(), std::optional<std::string>("{\"main\": {}}"),
        std::optional(write_geometry_file({{"main", {}}}))}) {
    Fixture f;
    if (content) write(f.file(), *content);
    f.start();
    EXPECT_EQ(f.placement().calls,
              (std::vector<std::string>{"inner_size", "outer_position", "is_maximised",
                                        "is_decorated", "is_fullscreen"}));
    EXPECT_EQ(f.store.record("main"),
              (WindowGeometry{.width = 1320, .height = 840, .x = 300, .y = 120}));
    if (content) {
      EXPECT_EQ(read(f.file()), *content);  // left as it was until the next save
    }
  }
}

// Whatever sits at the file's name, the start goes on as without a file.
TEST(GeometryStore, ADamagedFileCountsAsNone) {
  struct Case {
    const char* what;
    void (*make)(const std::filesystem::path&);
  };
  const Case cases[] = {
      {"a folder",
       [](const std::filesystem::path& p) { std::filesystem::create_directories(p / "x"); }},
      {"ten megabytes of brackets",
       [](const std::filesystem::path& p) { write(p, std::string(10 * 1024 * 1024, '[')); }},
      {"a record nested past any sense",
       [](const std::filesystem::path& p) { write(p, "{\"main\": " + std::string(60000, '[')); }},
#ifndef _WIN32
      {"a FIFO no one writes",
       [](const std::filesystem::path& p) {
         std::filesystem::create_directories(p.parent_path());
         ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
       }},
#endif
  };
  for (const auto& c : cases) {
    Fixture f;
    c.make(f.file());
    f.start();
    EXPECT_EQ(f.placement().calls,
              (std::vector<std::string>{"inner_size", "outer_position", "is_maximised",
                                        "is_decorated", "is_fullscreen"}))
        << c.what;
  }
}

TEST(GeometryStore, FollowsMovesAndResizes) {
  Fixture f;
  f.save_record(normal);
  f.start();
  f.store.on_moved(f.window, {500, 400});
  f.store.on_resized(f.window, {1100, 750});
  // The same place reported again (Windows repeats WM_MOVE for a window shown where it stands)
  // is no move: the place before the last one stays.
  f.store.on_moved(f.window, {500, 400});
  EXPECT_EQ(f.store.record("main"),
            (WindowGeometry{
                .width = 1100, .height = 750, .x = 500, .y = 400, .prev_x = 100, .prev_y = 80}));

  // Maximising: the move into the maximised place is recorded (the old place goes to prev), the
  // maximised size is not.
  f.placement().maximised = true;
  f.store.on_moved(f.window, {0, 0});
  f.store.on_resized(f.window, {1920, 1080});
  // Minimised: neither counts.
  f.placement().maximised = false;
  f.placement().minimised = true;
  f.store.on_moved(f.window, {-32000, -32000});
  f.store.on_resized(f.window, {160, 28});
  EXPECT_EQ(
      f.store.record("main"),
      (WindowGeometry{.width = 1100, .height = 750, .x = 0, .y = 0, .prev_x = 500, .prev_y = 400}));

  // A window nobody follows changes nothing.
  FakeWindow& popup = f.shell.add_window("popup-1");
  f.store.on_moved(popup, {1, 1});
  EXPECT_EQ(f.store.record("popup-1"), std::nullopt);
}

// A window system that reports the moves and resizes a restore causes while the restore is still
// running, on the same thread, as Windows does with its window messages.
TEST(GeometryStore, MovesCausedByTheRestoreAreNotRecorded) {
  struct Echo final : WindowPlacement {
    Echo(GeometryStore& store, Window& window) : store(store), window(window) {}
    Result<PixelSize> inner_size() override { return PixelSize{1, 1}; }
    Result<ScreenPoint> outer_position() override { return ScreenPoint{}; }
    Result<bool> is_maximised() override { return false; }
    Result<bool> is_minimised() override { return false; }
    Result<bool> is_decorated() override { return true; }
    Result<bool> is_fullscreen() override { return false; }
    Result<bool> is_page_fullscreen() override { return false; }
    Status set_decorated(bool) override { return {}; }
    Status set_outer_position(ScreenPoint p) override {
      return store.on_moved(window, p), Status{};
    }
    Status set_inner_size(PixelSize s) override { return store.on_resized(window, s), Status{}; }
    Status maximise() override { return store.on_moved(window, {0, 0}), Status{}; }
    Status set_fullscreen(bool) override { return {}; }
    Result<std::vector<Monitor>> monitors() override {
      return std::vector<Monitor>{{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}}};
    }
    GeometryStore& store;
    Window& window;
  };
  struct EchoWindow final : Window {
    explicit EchoWindow(GeometryStore& store) : echo(store, *this) {}
    std::string_view label() const override { return "main"; }
    Status show() override { return {}; }
    Status hide() override { return {}; }
    Status focus() override { return {}; }
    Status unminimise() override { return {}; }
    Result<bool> is_focused() override { return false; }
    Result<bool> is_visible() override { return true; }
    Status request_attention() override { return {}; }
    Status set_taskbar_badge(std::uint32_t, const RgbaImage*) override { return {}; }
    Status navigate(const std::string&) override { return {}; }
    WindowPlacement& placement() override { return echo; }
    Echo echo;
  };
  Fixture f;
  WindowGeometry maximised = normal;
  maximised.maximized = true, maximised.prev_x = 240, maximised.prev_y = 160;
  f.save_record(maximised);
  f.store.load();
  f.store.on_window_created(f.window);  // followed from now on
  EchoWindow echo_window(f.store);
  f.store.on_window_created(echo_window);
  EXPECT_EQ(f.store.record("main"), maximised);
}

TEST(GeometryStore, CloseRequestsTakeTheWindowsState) {
  Fixture f;
  f.save_record(normal);
  f.start();
  // A zero size is not kept; the place is.
  f.placement().size = {0, 700};
  f.placement().position = {30, 40};
  f.store.on_close_requested(f.window);
  EXPECT_EQ(f.store.record("main"),
            (WindowGeometry{.width = 1000, .height = 700, .x = 30, .y = 40}));

  // Maximised or minimised: only the states are taken; size and place stay the normal ones.
  for (bool maximised : {true, false}) {
    f.placement().maximised = maximised;
    f.placement().minimised = !maximised;
    f.placement().size = {1920, 1080};
    f.placement().position = {-8, -8};
    f.placement().fullscreen = maximised;
    f.store.on_close_requested(f.window);
    EXPECT_EQ(f.store.record("main"), (WindowGeometry{.width = 1000,
                                                      .height = 700,
                                                      .x = 30,
                                                      .y = 40,
                                                      .maximized = maximised,
                                                      .fullscreen = maximised}));
  }

  // A failing question ends the update; what was taken before it stays.
  f.placement().minimised = false;
  f.placement().maximised = false;
  f.placement().fail_on = "is_decorated";
  f.placement().decorated = false;
  f.store.on_close_requested(f.window);
  EXPECT_EQ(f.store.record("main"),
            (WindowGeometry{.width = 1000, .height = 700, .x = 30, .y = 40}));
}

TEST(GeometryStore, MaximisedAtExitComesBackMaximisedOverItsOldPlace) {
  Fixture f;
  f.start();  // first start: no file
  f.placement().position = {100, 80};
  f.store.on_moved(f.window, {100, 80});
  f.store.on_resized(f.window, {1000, 700});
  f.placement().maximised = true;
  f.placement().position = {0, 0};
  f.placement().size = {1920, 1080};
  f.store.on_moved(f.window, {0, 0});
  f.store.on_resized(f.window, {1920, 1080});
  ASSERT_TRUE(f.store.save(f.shell));
  EXPECT_EQ(read_geometry_file(read(f.file())), (GeometryRecords{{"main",
                                                                  {.width = 1000,
                                                                   .height = 700,
                                                                   .x = 0,
                                                                   .y = 0,
                                                                   .prev_x = 100,
                                                                   .prev_y = 80,
                                                                   .maximized = true}}}));

  Fixture next;
  write(next.file(), read(f.file()));
  next.start();
  EXPECT_EQ(
      next.placement().calls,
      (std::vector<std::string>{"set_decorated true", "monitors", "set_outer_position 100,80",
                                "set_inner_size 1000x700", "maximise", "set_fullscreen false"}));
}

// Moves while maximised keep the place the window had before it was maximised: also when the
// system puts a restored maximised window up, or the user sends it to another monitor.
TEST(GeometryStore, MovesWhileMaximisedKeepThePlaceBeforeIt) {
  Fixture f;
  WindowGeometry maximised = normal;
  maximised.maximized = true, maximised.x = 0, maximised.y = 0;
  maximised.prev_x = 240, maximised.prev_y = 160;
  f.save_record(maximised);
  f.start();
  f.placement().maximised = true;
  f.store.on_moved(f.window, {0, 0});     // the window comes up maximised
  f.store.on_moved(f.window, {1920, 0});  // and goes to the second monitor
  EXPECT_EQ(f.store.record("main"), (WindowGeometry{.width = 1000,
                                                    .height = 700,
                                                    .x = 1920,
                                                    .y = 0,
                                                    .prev_x = 240,
                                                    .prev_y = 160,
                                                    .maximized = true}));
  f.placement().maximised = false;
  f.store.on_moved(f.window, {240, 160});  // un-maximised
  f.placement().maximised = true;
  f.store.on_moved(f.window, {0, 0});  // maximised again from there
  EXPECT_EQ(f.store.record("main"), (WindowGeometry{.width = 1000,
                                                    .height = 700,
                                                    .x = 0,
                                                    .y = 0,
                                                    .prev_x = 240,
                                                    .prev_y = 160,
                                                    .maximized = true}));
}

// Full screen covers the monitor: neither its place nor its size is the window's to come back
// to. A page's full screen (a video's button) is not even the window's state: a session ending
// during it saves the window as it was before, so the next start does not come up full screen.
TEST(GeometryStore, FullScreenKeepsTheNormalSizeAndPlace) {
  struct FullScreenCase {
    const char* what;
    bool page;              // the page's full screen, or the window's own
    bool saved_fullscreen;  // what the file then says
  };
  const FullScreenCase cases[] = {
      {"a page's full screen", true, false},
      {"the window's own full screen", false, true},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.save_record(normal);
    f.start();
    f.placement().fullscreen = true;
    f.placement().page_fullscreen = c.page;
    f.placement().position = {0, 0};
    f.placement().size = {1920, 1080};
    f.store.on_moved(f.window, {0, 0});
    f.store.on_resized(f.window, {1920, 1080});
    f.store.on_close_requested(f.window);          // closed to the tray while full screen
    ASSERT_TRUE(f.store.save(f.shell)) << c.what;  // and the session ends
    WindowGeometry expected = normal;
    expected.fullscreen = c.saved_fullscreen;
    EXPECT_EQ(read_geometry_file(read(f.file())), (GeometryRecords{{"main", expected}})) << c.what;

    // The next start comes back at the normal size and place.
    Fixture next;
    write(next.file(), read(f.file()));
    next.start();
    EXPECT_EQ(next.placement().calls,
              (std::vector<std::string>{
                  "set_decorated true", "monitors", "set_outer_position 100,80",
                  "set_inner_size 1000x700",
                  c.saved_fullscreen ? "set_fullscreen true" : "set_fullscreen false"}))
        << c.what;

    // Once full screen ends, the window is followed again.
    f.placement().fullscreen = false;
    f.placement().page_fullscreen = false;
    f.store.on_moved(f.window, {120, 90});
    f.store.on_resized(f.window, {1010, 710});
    f.placement().position = {120, 90};
    f.placement().size = {1010, 710};
    ASSERT_TRUE(f.store.save(f.shell)) << c.what;
    EXPECT_EQ(
        read_geometry_file(read(f.file())),
        (GeometryRecords{
            {"main",
             {.width = 1010, .height = 710, .x = 120, .y = 90, .prev_x = 100, .prev_y = 80}}}))
        << c.what;
  }
}

TEST(GeometryStore, SaveWritesEveryRecordOrNothing) {
  Fixture f;
  const std::string kept = R"({"main": [1, 1, 0, 0, 0, 0, false, true, true, false],
                               "gone": [5, 5, 5, 5, 0, 0, false, false, true, false]})";
  write(f.file(), kept);
  f.start();
  // A window that cannot be asked: nothing is written.
  f.placement().fail_on = "is_minimised";
  EXPECT_FALSE(f.store.save(f.shell));
  EXPECT_EQ(read(f.file()), kept);

  f.placement().fail_on = "";
  f.placement().size = {900, 650};
  f.placement().position = {40, 50};
  ASSERT_TRUE(f.store.save(f.shell));
  // The label without a window stays in the file, as it was.
  EXPECT_EQ(read(f.file()),
            write_geometry_file({{"gone", {5, 5, 5, 5, 0, 0, false, false, true, false}},
                                 {"main", {900, 650, 40, 50, 0, 0, false, true, true, false}}}));

  f.folders.data_fails = true;
  EXPECT_FALSE(f.store.save(f.shell));
}

#ifndef _WIN32
// The file is replaced whole: a process killed at any moment of a save leaves a file that loads,
// holding either the old or the new record.
TEST(GeometryStore, KilledWhileSavingLeavesAFileThatLoads) {
  Fixture f;
  const WindowGeometry even{.width = 800, .height = 600, .x = 2, .y = 2};
  const WindowGeometry odd{.width = 1024, .height = 768, .x = 1, .y = 1};
  f.save_record(even);
  for (int round = 0; round < 8; ++round) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe_fds[0]);
      f.start();
      for (int i = 0; i < 1000; ++i) {
        const WindowGeometry& next = i % 2 ? odd : even;
        f.placement().size = {next.width, next.height};
        f.placement().position = {next.x, next.y};
        (void)f.store.save(f.shell);
        // Killed after a different number of saves each round, so at different moments of one.
        if (i == 7 * round) (void)!::write(pipe_fds[1], "s", 1);
      }
      ::_exit(0);
    }
    ::close(pipe_fds[1]);
    char started = 0;
    ASSERT_EQ(::read(pipe_fds[0], &started, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipe_fds[0]);
    auto records = read_geometry_file(read(f.file()));
    ASSERT_TRUE(records) << "round " << round;
    const auto main = records->at("main");
    EXPECT_TRUE(main == even || main == odd) << "round " << round;
  }
}
#endif

}  // namespace
}  // namespace orvanta
