// The hand-over between two real processes: this program is the first instance, a copy of it
// started with "--second-start" is the second.
#include "shells/windows/single_instance_win32.h"

#include <gtest/gtest.h>

#include "shells/windows/wide_text.h"
#include "win32_test_support.h"

namespace orvanta::windows_shell {
namespace {

using testing::exit_code;
using testing::pump_until;
using testing::start_self;

struct Child {
  HANDLE process = nullptr;
  ~Child() {
    if (process) CloseHandle(process);
  }
};

struct HandoverFixture : ::testing::Test {
  void SetUp() override {
    identifier = "orvanta-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The second start's working folder, with letters outside ASCII on the way.
    dir =
        std::filesystem::temp_directory_path() /
        std::filesystem::path(L"orvanta hand-over \u0645\u062c\u0644\u062f " + to_wide(identifier));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  // Starts the second instance with `args` after the role flag and the identifier.
  void start_second(const std::vector<std::wstring>& args) {
    std::vector<std::wstring> all = {L"--second-start", to_wide(identifier)};
    all.insert(all.end(), args.begin(), args.end());
    child.process = start_self(all, dir);
    ASSERT_NE(child.process, nullptr);
  }

  std::string identifier;
  std::filesystem::path dir;
  Child child;
};

TEST_F(HandoverFixture, SecondStartHandsItsFolderAndArgumentsToTheFirst) {
  Win32SingleInstance first;
  auto role = first.acquire(identifier, Handover{});
  ASSERT_TRUE(role) << role.error().message;
  EXPECT_EQ(*role, SingleInstance::Role::first);

  // The hand-over window, as any build of the program looks for it.
  const InstanceNames names = instance_names(identifier);
  HWND window = FindWindowW(names.window_class.c_str(), names.window_title.c_str());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(names.window_class, to_wide(identifier + "-sic"));
  EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE) & (WS_POPUP | WS_VISIBLE | WS_CHILD),
            WS_POPUP | WS_VISIBLE);
  const LONG_PTR wanted_ex =
      WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT;
  EXPECT_EQ(GetWindowLongPtrW(window, GWL_EXSTYLE) & wanted_ex, wanted_ex);
  RECT bounds{};
  GetWindowRect(window, &bounds);
  EXPECT_EQ(bounds.right - bounds.left, 0);
  EXPECT_EQ(bounds.bottom - bounds.top, 0);
  EXPECT_EQ(GetParent(window), nullptr);

  std::vector<Handover> received;
  first.listen([&](Handover h) { received.push_back(std::move(h)); });
  start_second({L"a b", L"", L"orvantastudio://auth?code=x%20y",
                L"\u0645\u0631\u062d\u0628\u0627 \U0001F600"});
  ASSERT_TRUE(pump_until([&] { return exit_code(child.process) && received.size() >= 2; }));
  EXPECT_EQ(*exit_code(child.process), 0u);

  ASSERT_EQ(received.size(), 2u);  // the current form and the older one; the unknown kind not
  EXPECT_EQ(received[0].working_dir, to_utf8(dir.wstring()));
  const std::vector<std::string> expected_args = {to_utf8(testing::self_path()),
                                                  "--second-start",
                                                  identifier,
                                                  "a b",
                                                  "",
                                                  "orvantastudio://auth?code=x%20y",
                                                  "\u0645\u0631\u062d\u0628\u0627 \U0001F600"};
  EXPECT_EQ(received[0].args, expected_args);
  EXPECT_EQ(received[1].working_dir, "legacy dir");
  EXPECT_EQ(received[1].args, (std::vector<std::string>{"x", "", "y"}));
}

TEST_F(HandoverFixture, HandOversBeforeListeningArriveAfterIt) {
  Win32SingleInstance first;
  ASSERT_TRUE(first.acquire(identifier, Handover{}));
  start_second({L"--hidden"});
  ASSERT_TRUE(pump_until([&] { return exit_code(child.process).has_value(); }));
  EXPECT_EQ(*exit_code(child.process), 0u);

  std::vector<Handover> received;
  first.listen([&](Handover h) { received.push_back(std::move(h)); });
  EXPECT_TRUE(received.empty());  // not from inside listen(): from the loop
  ASSERT_TRUE(pump_until([&] { return received.size() == 2; }));
  EXPECT_EQ(received[0].args.back(), "--hidden");
  EXPECT_EQ(received[1].working_dir, "legacy dir");
}

TEST_F(HandoverFixture, SecondStartWithoutAWindowToFindStillEndsWithZero) {
  // The lock is held, but no hand-over window ever appears: the second start looks 40 times,
  // gives up and ends normally.
  HANDLE mutex = CreateMutexW(nullptr, TRUE, instance_names(identifier).mutex.c_str());
  ASSERT_NE(mutex, nullptr);
  start_second({});
  EXPECT_TRUE(pump_until([&] { return exit_code(child.process).has_value(); }));
  EXPECT_EQ(exit_code(child.process).value_or(99), 0u);
  CloseHandle(mutex);
}

TEST_F(HandoverFixture, ALaterStartInTheSameProcessIsSecond) {
  Win32SingleInstance first;
  ASSERT_TRUE(first.acquire(identifier, Handover{}));
  std::vector<Handover> received;
  first.listen([&](Handover h) { received.push_back(std::move(h)); });
  // The second acquire sends from this thread, which also owns the window: SendMessage then
  // calls the window procedure directly.
  Win32SingleInstance second;
  auto role = second.acquire(identifier, Handover{"C:\\dir", {"exe", "--hidden"}});
  ASSERT_TRUE(role);
  EXPECT_EQ(*role, SingleInstance::Role::second);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].working_dir, "C:\\dir");
  EXPECT_EQ(received[0].args, (std::vector<std::string>{"exe", "--hidden"}));
}

}  // namespace
}  // namespace orvanta::windows_shell
