/*
 * Checks the hand-over from the running program to the upgrader, and the care of the folder that
 * holds the installers. Launch tests replace closing windows, starting a process and exiting with
 * functions that write to one list of steps, so both the order and the absence of a step can be
 * checked. The installer must be on disk and recorded in VerifiedInstallers before a launch can
 * succeed. The UpdateDirectory tests work on real files, links and modes in temporary folders.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "app_update/launch.h"
#include "app_update/tidy.h"
#include "app_update/update_dir.h"
#include "update_test_support.h"

namespace korrin::app_update {
namespace {

namespace fs = std::filesystem;
using namespace korrin::app_update::testing;
using ::testing::ElementsAre;

// Has the form of a SHA-256 digest but is not that of the installer's content. It shows that the
// recorded value is what reaches the upgrader.
const std::string kDigest(64, 'c');

struct Launch : ::testing::Test {
  TempDir cache;
  TempDir program_dir;
  VerifiedInstallers verified;
  std::vector<std::string> steps;
  std::vector<std::string> started;
  fs::path started_in;
  std::string start_error;
  std::optional<std::string> blocker;
  fs::path installer;

  // Also called by hand between the cases of one test, so it has to work again on folders that are
  // already filled.
  void SetUp() override {
    ASSERT_TRUE(UpdateDir::open(cache.path()));
    installer = cache.updates() / "1.2.0-setup.run";
    std::ofstream(installer) << "installer";
    verified.add(installer.string(), kDigest);
    std::ofstream(program_dir.path() / "upgrader") << "companion";
  }

  // The functions capture the fixture, so a test can set blocker or start_error before or after it
  // calls env().
  LaunchEnv env() {
    return {.cache_home = cache.path(),
            .verified = verified,
            .pid = 4242,
            .own_executable = [this]() -> Result<fs::path> {
              return program_dir.path() / "korrin-tool-app";
            },
            .quit_blocker = [this] { return blocker; },
            .close_dependents = [this] { steps.push_back("close"); },
            .start_detached =
                [this](const fs::path& program, const std::vector<std::string>& args,
                       const fs::path& folder) {
                  // Records the file name without its temporary folder, which differs from run to
                  // run.
                  steps.push_back("start " + program.filename().string());
                  started = args;
                  started_in = folder;
                  // An empty text means the process was started; anything else is the reason it
                  // was not.
                  return start_error;
                },
            .request_exit = [this] { steps.push_back("exit"); }};
  }
};

TEST_F(Launch, HandsTheVerifiedInstallerToACopyOfUpgraderAndEnds) {
  ASSERT_TRUE(launch_app_update({installer.string(), std::nullopt}, env()));
  EXPECT_THAT(steps, ElementsAre("close", "start upgrader-4242", "exit"));
  const std::string program = (program_dir.path() / "korrin-tool-app").string();
  // A missing version is passed as an empty argument, which keeps the option and value pairs
  // intact. The install folder is the one that holds the program's own executable.
  EXPECT_THAT(started, ElementsAre("--pid", "4242", "--installer", installer.string(), "--launch",
                                   program, "--install-dir", program_dir.path().string(),
                                   "--version", "", "--sha256", kDigest));
  EXPECT_EQ(started_in, cache.updates());
  struct stat info;
  ASSERT_EQ(::stat((cache.updates() / "upgrader-4242").c_str(), &info), 0);
  // The upgrader in the program folder was written as an ordinary file, so the execute permission
  // here comes from the copying.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(Launch, OnlyAVerifiedRegularFileInsideTheUpdateDirectoryIsAccepted) {
  fs::create_directory(cache.updates() / "folder");
  fs::create_symlink(installer, cache.updates() / "link");
  std::ofstream(cache.path() / "outside") << "x";
  std::ofstream(cache.updates() / "unverified") << "x";
  for (const fs::path& path :
       {cache.updates() / "folder", cache.updates() / "link", cache.path() / "outside",
        cache.updates() / "unverified", cache.updates() / "missing",
        cache.updates() / ".." / "updates" / "1.2.0-setup.run"}) {
    // All paths but one are recorded as verified, so they are refused for the path itself.
    // "unverified" is the reverse: a regular file in the right folder that lacks the record. The
    // path with ".." leads to the real installer and is refused all the same.
    if (path.filename() != "unverified") verified.add(path.string(), kDigest);
    auto result = launch_app_update({path.string(), "1.2.0"}, env());
    ASSERT_FALSE(result) << path;
    EXPECT_EQ(result.error(), "安装包不存在，请重新下载") << path;
  }
  // The refusals come before the first visible step: no window was closed and nothing was started.
  EXPECT_TRUE(steps.empty());
}

TEST_F(Launch, RefusalsLeaveTheProgramRunning) {
  struct Case {
    std::function<void()> set_up;
    std::string error;
    std::vector<std::string> steps;
  };
  const std::vector<Case> cases = {
      {[this] { fs::remove(program_dir.path() / "upgrader"); },
       "未找到 upgrader.exe，请先编译 upgrader 子项目",
       {}},
      {[this] { blocker = "请先关闭制作曲谱窗口后再更新"; }, "请先关闭制作曲谱窗口后再更新", {}},
      // The windows stay closed once the start failed.
      {[this] { start_error = "denied"; },
       "启动更新助手失败: denied",
       {"close", "start upgrader-4242"}},
  };
  for (const auto& c : cases) {
    // Restores the upgrader that the first case removes. The resets have to come before set_up, or
    // a blocker or start error would carry over into the next case.
    SetUp();
    steps.clear();
    blocker.reset();
    start_error.clear();
    c.set_up();
    auto result = launch_app_update({installer.string(), "1.2.0"}, env());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
    EXPECT_EQ(steps, c.steps);
  }
}

TEST(UpdateDirectory, IsTheUsersOwnAndOpenedWithoutFollowingLinks) {
  TempDir cache;
  ASSERT_TRUE(UpdateDir::open(cache.path()));
  struct stat info;
  ASSERT_EQ(::stat(cache.updates().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // A folder that lost its mode gets it back.
  fs::permissions(cache.updates(), fs::perms::all);
  // Opening an existing folder succeeds and sets its mode again, so the call can be repeated.
  ASSERT_TRUE(UpdateDir::open(cache.path()));
  ASSERT_EQ(::stat(cache.updates().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  TempDir elsewhere;
  TempDir linked;
  fs::create_directory(linked.path() / "korrin-tool");
  // The link leads to a real, writable folder, so the refusal is due to the link and not to a
  // missing target.
  fs::create_directory_symlink(elsewhere.path(), linked.path() / "korrin-tool" / "updates");
  auto refused = UpdateDir::open(linked.path());
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error(), ::testing::StartsWith("创建临时目录失败: "));
}

TEST(UpdateDirectory, TidyingKeepsWhatMayStillBeInUse) {
  TempDir cache;
  auto dir = UpdateDir::open(cache.path());
  ASSERT_TRUE(dir);
  const auto now = std::chrono::system_clock::now();
  // File times use a clock of their own, so ages are counted back from that clock and not from
  // now, which is a system_clock time.
  const auto hours_ago = [&](int hours) {
    return fs::file_time_type::clock::now() - std::chrono::hours(hours);
  };
  struct File {
    std::string name;
    int age_hours;
    bool kept;
  };
  // Yields a process id that is no longer running: the child exits at once, and waitpid removes
  // its entry, without which the id would still count as existing.
  pid_t dead = 0;
  if ((dead = ::fork()) == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  // Installers of other versions are kept at 6 days (144 hours) and removed at 8 (192 hours). The
  // two upgrader copies are equally new, so age does not separate them: one carries the id of this
  // running test, the other that of the ended child.
  const std::vector<File> files = {
      {"2.0.0-setup.run", 0, true},  // the new one
      {"1.9.0-setup.run", 24 * 6, true},
      {"1.8.0-setup.run", 24 * 8, false},
      {".2.0.0-setup.run.part-ab12", 0, true},
      {".1.9.0-setup.run.part-cd34", 1, false},
      {"upgrader-" + std::to_string(::getpid()), 0, true},
      {"upgrader-" + std::to_string(dead) + ".exe", 0, false},
  };
  for (const auto& f : files) {
    std::ofstream(cache.updates() / f.name) << "x";
    fs::last_write_time(cache.updates() / f.name, hours_ago(f.age_hours));
  }
  // The target does not exist, so fs::exists would report false even while the link is there. It
  // is therefore kept out of the table and checked with is_symlink.
  fs::create_symlink("/nonexistent", cache.updates() / "old-link");
  tidy_update_dir(*dir, "2.0.0-setup.run", now);
  for (const auto& f : files) EXPECT_EQ(fs::exists(cache.updates() / f.name), f.kept) << f.name;
  EXPECT_TRUE(fs::is_symlink(cache.updates() / "old-link"));
}

}  // namespace
}  // namespace korrin::app_update
