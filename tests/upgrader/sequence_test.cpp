/*
 * Drives run_upgrader from its arguments to its exit code against RecordingPlatform, which
 * supplies prepared results and keeps the calls as lines of text, so a test can compare whole
 * sequences. The successful path waits for the old process, installs silently, deletes the
 * installer, records the version and starts the program. When no silent try succeeds, or no folder
 * is known, the installer is opened interactively instead. Table tests build a new platform for
 * each row, so calls and errors do not carry over between rows.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/sequence.h"
#include "fake/recording_platform.h"

namespace upgrader {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Well formed for the option parser; the failing rows give the file a digest of 64 "e" characters
// instead.
const std::string kDigest(64, 'd');
const std::string kInstaller = "/u/setup";
const std::string kProgram = "/opt/k/app";

// The fixed options come first, and since the first occurrence wins, a "--pid" in extra cannot
// replace 42.
std::vector<std::string> args(std::vector<std::string> extra) {
  std::vector<std::string> all{"--pid", "42", "--installer", kInstaller, "--sha256", kDigest};
  all.insert(all.end(), extra.begin(), extra.end());
  return all;
}

struct Upgrade : testing::Test {
  RecordingPlatform platform;
  // The starting state lets an upgrade succeed: both files exist and the installer's digest
  // matches. Tests then break one thing at a time.
  void SetUp() override {
    platform.files = {kInstaller, kProgram};
    platform.digests[kInstaller] = kDigest;
  }
  int run(std::vector<std::string> extra) { return run_upgrader(args(std::move(extra)), platform); }
};

TEST_F(Upgrade, SuccessInstallsRecordsRemovesTheInstallerAndStartsTheProgramWithoutArguments) {
  // No folder is given, so /opt/k comes from the launch path. The spaces around the version must
  // be gone from the record.
  EXPECT_EQ(run({"--launch", kProgram, "--version", " 1.4.2 "}), 0);
  EXPECT_THAT(platform.calls,
              ElementsAre("wait 42 /opt/k/app", "sleep 800", "run /u/setup /S /UPDATE /D=/opt/k",
                          "delete /u/setup", "record 1.4.2", "notify", "start /opt/k/app"));
  ASSERT_EQ(platform.records.size(), 1u);
  EXPECT_EQ(platform.records[0].major, 1u);
  EXPECT_EQ(platform.records[0].minor, 4u);
  EXPECT_THAT(platform.errors, IsEmpty());
  EXPECT_EQ(platform.probes, 1);
}

TEST_F(Upgrade, WaitsForTheRightProcessAndPollsTheUnlockOnlyWhileBusy) {
  struct Case {
    ProcessWait wait;
    int busy;
    // The sum of all pauses in the run. No silent try fails here, so no pause between tries is
    // included.
    std::chrono::milliseconds slept_before_install;
    int probes;
  };
  // A process that could not be opened costs a fixed 2000 ms in place of the wait. With three busy
  // probes, the fourth finds the file free: 3 * 200 + 800 = 1400 ms. In the last row each of the
  // 75 probes is followed by a pause, and the install goes ahead although the file is still busy.
  for (const auto& c : std::vector<Case>{
           {ProcessWait::NotOpened, 0, std::chrono::milliseconds(2000 + 800), 1},
           {ProcessWait::OtherProgram, 0, std::chrono::milliseconds(800), 1},
           {ProcessWait::Ended, 3, std::chrono::milliseconds(3 * 200 + 800), 4},
           // Gives up after 15 s, without an error.
           {ProcessWait::Ended, 1000, std::chrono::milliseconds(75 * 200 + 800), 75}}) {
    RecordingPlatform p;
    p.files = platform.files;
    p.digests = platform.digests;
    p.process_wait = c.wait;
    p.busy_probes = c.busy;
    EXPECT_EQ(run_upgrader(args({"--launch", kProgram}), p), 0);
    EXPECT_EQ(p.slept, c.slept_before_install);
    EXPECT_EQ(p.probes, c.probes);
    EXPECT_THAT(p.errors, IsEmpty());
  }
}

TEST_F(Upgrade, FailedSilentTriesFallBackToTheInteractiveInstaller) {
  struct Case {
    std::string install_dir;
    RunOutcome outcome;
    std::string logged;
    int runs;
  };
  // In the first row "\\/" trims to an empty folder, so each try fails before the installer is
  // run: no runs, but the same pauses. An exit code of -1 is reported as a code, while a missing
  // one means the installer never started.
  for (const auto& c :
       std::vector<Case>{{"\\/", {0, {}}, "silent install failed: 安装目录无效\n", 0},
                         {"/opt/k", {3, {}}, "silent install failed: 安装程序退出码 3\n", 3},
                         {"/opt/k", {-1, {}}, "silent install failed: 安装程序退出码 -1\n", 3},
                         {"/opt/k",
                          {std::nullopt, "nope"},
                          "silent install failed: 启动安装程序失败: nope\n",
                          3}}) {
    RecordingPlatform p;
    p.files = platform.files;
    p.digests = platform.digests;
    // This one outcome has to serve all three tries.
    p.run_outcomes = {c.outcome};
    EXPECT_EQ(run_upgrader(args({"--install-dir", c.install_dir}), p), 0);
    // Three failed tries leave a single log line, not one each.
    EXPECT_THAT(p.log_lines, ElementsAre(c.logged));
    EXPECT_EQ(std::count_if(p.calls.begin(), p.calls.end(),
                            [](const std::string& call) { return call.starts_with("run "); }),
              c.runs);
    // Pauses lie only between tries, so three tries have two.
    EXPECT_EQ(std::count(p.calls.begin(), p.calls.end(), "sleep 1000"), 2);
    // Opening the installer is the last step: it is not deleted, because the user still needs it,
    // and the exit code is 0.
    EXPECT_EQ(p.calls.back(), "open /u/setup");
    EXPECT_THAT(p.errors, IsEmpty());
  }
}

TEST_F(Upgrade, TrailingSeparatorsAreTrimmedAndASecondTryCanSucceed) {
  // The first try exits with 5 and the second with 0, which ends the loop. With neither a launch
  // path nor a version, nothing follows the deletion; the "-" in the wait line marks that there is
  // no program to compare.
  platform.run_outcomes = {RunOutcome{5, {}}, RunOutcome{0, {}}};
  EXPECT_EQ(run({"--install-dir", "C:\\Apps\\Tool\\\\"}), 0);
  EXPECT_THAT(
      platform.calls,
      ElementsAre("wait 42 -", "sleep 800", "run /u/setup /S /UPDATE /D=C:\\Apps\\Tool",
                  "sleep 1000", "run /u/setup /S /UPDATE /D=C:\\Apps\\Tool", "delete /u/setup"));
}

TEST_F(Upgrade, WithoutAFolderTheInstallerOpensInteractivelyAtOnce) {
  // The version is given but not recorded, since the run ends once the installer is opened.
  EXPECT_EQ(run({"--version", "2.0"}), 0);
  EXPECT_THAT(platform.calls, ElementsAre("wait 42 -", "sleep 800", "open /u/setup"));
}

TEST_F(Upgrade, AnEmptyVersionWritesNoRecord) {
  // Two spaces trim to an empty version, which skips both the record and the notification.
  EXPECT_EQ(run({"--launch", kProgram, "--version", "  "}), 0);
  EXPECT_THAT(platform.records, IsEmpty());
  EXPECT_EQ(std::count(platform.calls.begin(), platform.calls.end(), "notify"), 0);
}

TEST_F(Upgrade, FailuresShowOneMessageAndExitNonZero) {
  struct Case {
    std::function<void(RecordingPlatform&)> set_up;
    std::vector<std::string> extra;
    std::string message;
    int exit_code;
  };
  // The digest mismatch appears with and without a launch path, because the check has to come
  // before the silent install as well as before the interactive one.
  const std::vector<Case> cases = {
      {[](RecordingPlatform&) {}, {"--pid", "x"}, "", 0},  // first "--pid" wins: valid
      {[](RecordingPlatform& p) { p.files.erase(kInstaller); },
       {"--launch", kProgram},
       "安装包不存在: /u/setup",
       1},
      {[](RecordingPlatform& p) { p.digests[kInstaller] = std::string(64, 'e'); },
       {"--launch", kProgram},
       "安装包校验失败",
       1},
      {[](RecordingPlatform& p) { p.digests[kInstaller] = std::string(64, 'e'); },
       {},
       "安装包校验失败",
       1},
      {[](RecordingPlatform& p) { p.untrusted = "no signature"; },
       {"--launch", kProgram},
       "安装包签名无效: no signature",
       1},
      {[](RecordingPlatform& p) { p.opens = false; }, {}, "无法启动安装程序", 1},
      {[](RecordingPlatform& p) {
         // All three silent tries fail and then opening fails too, so the one message shown is
         // that of the interactive step; the silent failure is not shown as a second error.
         p.run_outcomes = {RunOutcome{1, {}}, RunOutcome{1, {}}, RunOutcome{1, {}}};
         p.opens = false;
       },
       {"--install-dir", "/opt/k"},
       "无法启动安装程序",
       1},
      {[](RecordingPlatform& p) { p.start_error = "denied"; },
       {"--launch", kProgram},
       "无法启动新版本: denied",
       1},
  };
  for (const auto& c : cases) {
    RecordingPlatform p;
    p.files = platform.files;
    p.digests = platform.digests;
    c.set_up(p);
    EXPECT_EQ(run_upgrader(args(c.extra), p), c.exit_code) << c.message;
    // An empty message marks a row that must succeed.
    if (c.message.empty()) {
      EXPECT_THAT(p.errors, IsEmpty());
    } else {
      EXPECT_THAT(p.errors, ElementsAre(c.message));
    }
    // Nothing runs once the installer failed its check.
    if (c.message.starts_with("安装包")) {
      EXPECT_TRUE(std::none_of(p.calls.begin(), p.calls.end(), [](const std::string& call) {
        return call.starts_with("run ") || call.starts_with("open ");
      }));
    }
  }
}

TEST_F(Upgrade, AProgramTheInstallerRemovedIsReportedAfterTheRecordWasWritten) {
  // The program is gone from the start, yet the silent install still counts as successful. The
  // missing file is noticed only at the final step, so the exit code is 1 although the version was
  // recorded.
  platform.files.erase(kProgram);
  EXPECT_EQ(run({"--launch", kProgram, "--version", "1.0"}), 1);
  EXPECT_THAT(platform.errors, ElementsAre("未找到程序: /opt/k/app"));
  EXPECT_EQ(platform.records.size(), 1u);
}

TEST_F(Upgrade, BadOptionsExitWithTwo) {
  // Exit code 2 sets bad arguments apart from a failed upgrade, which gives 1. They are refused
  // before the wait, so no call is recorded.
  EXPECT_EQ(run_upgrader({}, platform), 2);
  EXPECT_THAT(platform.errors, ElementsAre("更新助手参数无效（缺少进程号）"));
  EXPECT_THAT(platform.calls, IsEmpty());
}

}  // namespace
}  // namespace upgrader
