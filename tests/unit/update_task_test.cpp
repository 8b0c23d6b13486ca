// The update task's schedule, question and install step, through a fake clock (no test
// sleeps), a recording HTTP client, dialogs and installer, with packages signed by minisign.
#include "update/update_task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "support/fake_http_client.h"
#include "support/fake_platform.h"
#include "support/fake_update.h"
#include "support/minisign_signer.h"
#include "update/restart_question.h"

namespace orvanta::update {
namespace {

using namespace std::chrono_literals;
using namespace orvanta::testing;

// Serves as the configured endpoint in settings() and as the key under which serve() files the
// manifest's answer, so the two uses must share one string.
constexpr const char* manifest_url = "https://dash.test/desktop-updates/latest.json";
// An argument with a space and an empty one are what gets split or dropped when a list is joined
// on its way; the acceptance case compares the whole list.
const std::vector<std::string> restart_args{"--hidden", "two words", ""};

// Built at first use and then shared, so the public key in settings() and the signatures made in
// serve() come from the same signer.
const MinisignSigner& signer() {
  static MinisignSigner s;
  return s;
}

// The bytes depend on the version, so comparing bytes tells which version was kept or installed,
// and package_of("1.0.9") can stand in as the wrong content for a 1.1.0 signature.
std::vector<std::uint8_t> package_of(const std::string& version) {
  const std::string text = "orvanta-studio " + version + " package\n";
  return {text.begin(), text.end()};
}

std::string package_url(const std::string& version) {
  return "https://dash.test/desktop-updates/orvanta-studio_" + version + "_amd64.deb";
}

std::string as_text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The running version is 1.0.0; the schedule is the release one.
struct Flow {
  // Returns only once the task has entered its first wait. Each case therefore starts with one
  // recorded sleep, which cycle() needs for back(), and can set up answers before the task asks
  // for anything.
  Flow()
      : shell(journal),
        installer(dir.root / "updates"),
        quitting(shell),
        task(quitting, shell, settings(),
             UpdateServices{http, dialogs, installer, clock, restart_args},
             UpdateSchedule{20s, 21600s}) {
    task.start();
    EXPECT_TRUE(clock.await_sleep(1));
  }

  // Static because the constructor calls it while the members are still being built. The Linux
  // target has to agree with the platform key that serve() writes into the manifest.
  static UpdateSettings settings() {
    UpdateSettings s;
    s.endpoints = {manifest_url};
    s.pubkey = signer().public_key_setting();
    s.current_version = "1.0.0";
    s.target = target_for(TargetOs::linux);
    return s;
  }

  // The endpoint announces `version`; its package is served, signed for it unless
  // `signed_bytes` says what the signature covers instead.
  void serve(const std::string& version,
             std::optional<std::vector<std::uint8_t>> signed_bytes = {}) {
    const auto package = package_of(version);
    // The signed text names the version as well. With serve("1.1.0", package_of("1.0.9")) it still
    // says 1.1.0, so the covered bytes are the only thing that disagrees with the served package.
    const std::string signature =
        signer().sign(signed_bytes ? *signed_bytes : package, "timestamp:1\tversion:" + version);
    // The signature is pasted into the JSON unescaped, which works only while it holds no quote,
    // backslash or line break. A later serve() overwrites this answer, so the endpoint then
    // announces the newer version, while the older package's URL stays answered.
    http.answers[manifest_url] =
        answer(200, R"({"version":")" + version + R"(","platforms":{"linux-x86_64-deb":{"url":")" +
                        package_url(version) + R"(","signature":")" + signature + R"("}}})");
    http.answers[package_url(version)] = answer(200, as_text(package));
  }

  // Ends the current wait, lets one cycle run to its next wait, then runs what it posted to the
  // loop (the question).
  void cycle() {
    // Read before the clock moves: once it does, the task's thread may add its next sleep at any
    // moment, and a count taken then could already include it.
    const auto count = clock.sleeps().size();
    // Advances by exactly the wait in progress: 20 s in the first cycle, 21600 s in later ones.
    clock.advance(clock.sleeps().back());
    ASSERT_TRUE(clock.await_sleep(count + 1));
    // The posted functions are moved out first because running one may post another, which would
    // change the container under the loop. The explicit clear() is needed since a moved-from
    // container's contents are unspecified. The loop variable hides the member named task.
    auto posted = std::move(shell.posted);
    shell.posted.clear();
    for (auto& task : posted) task();
  }

  void answer_question(std::size_t index, bool accept) {
    // Questions stay in the list after newer ones arrive, so an old one can be answered late. A
    // failed ASSERT leaves only this function; the calling case carries on.
    ASSERT_LT(index, dialogs.asked.size());
    dialogs.asked[index].on_answer(accept);
  }

  // The pending find's version and its file's bytes, when there is one.
  std::optional<std::string> pending() {
    // The version is copied out inside the callback, so nothing refers to the slot after
    // with_pending() returns.
    return task.with_pending([](const std::optional<PendingUpdate>& slot) {
      return slot ? std::optional(slot->update.version) : std::nullopt;
    });
  }
  // Gives an empty path when there is no find; pending_bytes() then fails to open it and returns
  // no bytes.
  std::filesystem::path pending_file() {
    return task.with_pending([](const std::optional<PendingUpdate>& slot) {
      return slot ? slot->package.path() : std::filesystem::path();
    });
  }
  std::vector<std::uint8_t> pending_bytes() {
    std::ifstream file(pending_file(), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }
  // The package folders below the installer's folder.
  std::size_t package_folders() {
    std::error_code ignored;
    std::size_t count = 0;
    // With the error_code overload a folder that does not exist yields the end iterator, so it
    // counts as 0 instead of throwing.
    for (auto it = std::filesystem::directory_iterator(installer.folder, ignored);
         it != std::filesystem::directory_iterator(); ++it)
      ++count;
    return count;
  }
  // Counts only exits with code 0; an exit with another code would not show up here.
  std::size_t exits() { return std::ranges::count(journal, std::string("shell.exit 0")); }

  Journal journal;
  testing::FakeFolders dir;
  FakeWindowShell shell;
  FakeHttpClient http;
  FakeDialogs dialogs;
  FakeInstaller installer;
  FakeClock clock;
  Quitting quitting;
  UpdateTask task;  // last: stopped first, while everything it uses is still there
};

TEST(UpdateTask, ScheduleQuestionAndInstall) {
  struct Case {
    const char* name;
    std::function<void(Flow&)> run;
  };
  const Case cases[] = {
      {"first check 20 s after start, then 21600 s after a failed and after a successful cycle",
       [](Flow& f) {
         EXPECT_TRUE(f.http.requests.empty());  // nothing before the first wait is over
         f.cycle();                             // the endpoint cannot be reached
         EXPECT_EQ(f.http.urls(), (std::vector<std::string>{manifest_url}));
         f.serve("1.1.0");
         f.cycle();
         EXPECT_EQ(f.dialogs.asked.size(), 1u);
         f.cycle();
         // A wait is recorded when it begins, so three cycles give four entries: the initial 20 s,
         // then 21600 s after the failed check and after each of the two finds.
         EXPECT_EQ(f.clock.sleeps(),
                   (std::vector<std::chrono::seconds>{20s, 21600s, 21600s, 21600s}));
       }},
      {"a manifest announcing the running version never downloads",
       [](Flow& f) {
         f.serve("1.0.0");
         f.cycle();
         // The package is served too, so its missing request shows that the task decided from the
         // manifest alone.
         EXPECT_EQ(f.http.urls(), (std::vector<std::string>{manifest_url}));
         EXPECT_FALSE(f.pending());
         EXPECT_TRUE(f.dialogs.asked.empty());
       }},
      {"a package that fails its signature check is neither kept nor offered",
       [](Flow& f) {
         f.serve("1.1.0", package_of("1.0.9"));
         f.cycle();
         // Both requests are expected: the signature covers the package's bytes, so the refusal
         // can only come after the download.
         EXPECT_EQ(f.http.urls(), (std::vector<std::string>{manifest_url, package_url("1.1.0")}));
         EXPECT_FALSE(f.pending());
         EXPECT_TRUE(f.dialogs.asked.empty());
       }},
      {"a find is kept, then asked with the exact texts",
       [](Flow& f) {
         f.serve("1.1.0");
         f.cycle();
         ASSERT_TRUE(f.pending());
         EXPECT_EQ(f.pending(), "1.1.0");
         EXPECT_EQ(f.pending_bytes(), package_of("1.1.0"));
         ASSERT_EQ(f.dialogs.asked.size(), 1u);
         const Question& q = f.dialogs.asked[0].question;
         EXPECT_EQ(q.title, "تحديث Orvanta Studio");
         // The version inside the text is the found one, 1.1.0, not the running 1.0.0.
         EXPECT_EQ(
             q.message,
             "يتوفر إصدار جديد (1.1.0) وقد تم تنزيله.\nهل تريد إعادة تشغيل التطبيق الآن لتثبيته؟");
         EXPECT_EQ(q.accept_label, "إعادة التشغيل الآن");
         EXPECT_EQ(q.decline_label, "لاحقاً");
         EXPECT_EQ(q.kind, DialogKind::info);
       }},
      {"declined: the app goes on, and the next cycle downloads and asks again",
       [](Flow& f) {
         f.serve("1.1.0");
         f.cycle();
         f.answer_question(0, false);
         EXPECT_TRUE(f.installer.installs.empty());
         EXPECT_FALSE(f.quitting.begun());
         EXPECT_TRUE(f.pending());  // a decline never empties the slot
         f.cycle();
         // One download per cycle: the package kept from the first cycle does not spare the second
         // request.
         EXPECT_EQ(std::ranges::count(f.http.urls(), package_url("1.1.0")), 2);
         ASSERT_EQ(f.dialogs.asked.size(), 2u);
         EXPECT_EQ(f.dialogs.asked[1].question.message, f.dialogs.asked[0].question.message);
       }},
      {"accepted: the verified bytes and the app's arguments go to the installer, then exit 0",
       [](Flow& f) {
         f.serve("1.1.0");
         f.cycle();
         // Checked during the exit itself, because a look afterwards could not tell whether
         // quitting was begun before or after it.
         f.shell.on_exit = [&f](int) { EXPECT_TRUE(f.quitting.begun()); };
         f.answer_question(0, true);
         ASSERT_EQ(f.installer.installs.size(), 1u);
         EXPECT_EQ(f.installer.installs[0].package, package_of("1.1.0"));
         EXPECT_EQ(f.installer.installs[0].restart_args, restart_args);
         EXPECT_EQ(f.exits(), 1u);
         EXPECT_FALSE(f.pending());
         // The file the installer was started on is the installer's now: it stays.
         EXPECT_TRUE(std::filesystem::exists(f.installer.installs[0].path));
       }},
      {"an older question accepted after a newer find installs the newer",
       [](Flow& f) {
         f.serve("1.1.0");
         f.cycle();
         f.serve("1.2.0");
         f.cycle();
         ASSERT_EQ(f.dialogs.asked.size(), 2u);
         // Question 0 was asked about 1.1.0, but the slot holds 1.2.0 by now. Accepting installs
         // what the slot holds, not what the question named.
         f.answer_question(0, true);
         ASSERT_EQ(f.installer.installs.size(), 1u);
         EXPECT_EQ(f.installer.installs[0].package, package_of("1.2.0"));
       }},
      {"a second acceptance does nothing",
       [](Flow& f) {
         f.serve("1.1.0");
         f.cycle();
         f.cycle();
         // Two questions are open for one slot. The first acceptance empties it, so the second
         // finds nothing to install and must not exit again.
         f.answer_question(1, true);
         f.answer_question(0, true);
         EXPECT_EQ(f.installer.installs.size(), 1u);
         EXPECT_EQ(f.exits(), 1u);
       }},
      {"a failed second verification installs nothing and leaves quitting set",
       [](Flow& f) {
         f.serve("1.1.0");
         f.cycle();
         {
           // One byte changed on disk after the download's verification.
           std::fstream file(f.pending_file(), std::ios::binary | std::ios::in | std::ios::out);
           // The last byte of package_of() is a line feed; replacing it with '!' keeps the length,
           // so only the content differs. The braces close the file, and so flush it, before the
           // answer has it read again.
           file.seekp(-1, std::ios::end);
           file.put('!');
         }
         f.answer_question(0, true);
         EXPECT_TRUE(f.installer.installs.empty());
         EXPECT_EQ(f.exits(), 0u);
         EXPECT_TRUE(f.quitting.begun());
       }},
      {"an installer that cannot start: the app goes on and the next cycle offers again",
       [](Flow& f) {
         f.installer.fails = true;
         f.serve("1.1.0");
         f.cycle();
         f.answer_question(0, true);
         // The fake records the attempt even though it fails, hence one install here and no exit.
         EXPECT_EQ(f.installer.installs.size(), 1u);
         EXPECT_EQ(f.exits(), 0u);
         EXPECT_TRUE(f.quitting.begun());
         EXPECT_FALSE(f.pending());
         EXPECT_EQ(f.package_folders(), 0u);  // the package went with the failure
         // Quitting stays begun, yet the schedule runs on: this cycle fills the emptied slot again
         // and asks a second question.
         f.cycle();
         EXPECT_TRUE(f.pending());
         EXPECT_EQ(f.dialogs.asked.size(), 2u);
       }},
      {"one package on disk at a time: a newer find's replaces the earlier's, leftovers go first",
       [](Flow& f) {
         // Created after the task has started, so it is the coming cycle that has to remove it.
         const auto leftover = f.installer.folder / "update-0123456789abcdef";
         std::filesystem::create_directories(leftover);
         std::ofstream(leftover / "package") << "from a run that crashed";
         f.serve("1.1.0");
         f.cycle();
         EXPECT_FALSE(std::filesystem::exists(leftover));
         // Taken before the second find, since the slot gives the new package's path afterwards.
         const auto first = f.pending_file();
         f.serve("1.2.0");
         f.cycle();
         EXPECT_FALSE(std::filesystem::exists(first));
         EXPECT_EQ(f.package_folders(), 1u);
         EXPECT_EQ(f.pending_bytes(), package_of("1.2.0"));
       }},
      {"a package that fails its check leaves nothing on disk",
       [](Flow& f) {
         f.serve("1.1.0", package_of("1.0.9"));
         f.cycle();
         EXPECT_EQ(f.package_folders(), 0u);
       }},
      {"a question that cannot be shown still keeps the find",
       [](Flow& f) {
         f.dialogs.fails = true;
         f.serve("1.1.0");
         f.cycle();
         EXPECT_TRUE(f.pending());
         // Just the 20 s and the 21600 s wait: a question that fails to show adds no wait of its
         // own.
         EXPECT_EQ(f.clock.sleeps().size(), 2u);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh flow per case keeps answers, questions and files from leaking into the next. A
    // failed ASSERT returns from the case's function only, so the remaining cases still run.
    Flow flow;
    c.run(flow);
    // Leaving the scope stops the task in the middle of its wait; a task that does not wake up
    // hangs the test here.
  }
}

// Each step that fails is logged with its cause, and each step taken is a milestone.
TEST(UpdateTask, FailedStepsAreLoggedAndStepsTakenAreMilestones) {
  RecordingLog log;  // before the flow: its thread ends first
  InstalledLog installed(log);
  Flow f;
  f.cycle();  // the endpoint cannot be reached
  EXPECT_TRUE(log.has(LogLevel::failure, "update", "checking for an update: "));
  f.serve("1.1.0", package_of("1.0.9"));  // a signature over other bytes
  f.cycle();
  // Logged from the manifest, before the package is verified: it appears even though this download
  // fails.
  EXPECT_TRUE(log.has(LogLevel::milestone, "update", "version 1.1.0 found"));
  EXPECT_TRUE(log.has(LogLevel::failure, "update", "downloading version 1.1.0: "));
  f.serve("1.1.0");
  f.cycle();
  f.answer_question(0, false);
  EXPECT_TRUE(log.has(LogLevel::milestone, "update", "version 1.1.0 declined"));
}

}  // namespace
}  // namespace orvanta::update
