/*
 * Runs LinuxPlatform against the real system, with real child processes and files instead of
 * fakes. Each test gets its own fixture object, and with it a randomly named temporary folder that
 * SetUp creates and TearDown deletes with all it holds. The platform is given a record path inside
 * that folder, but nothing creates the record until a test does. Tests that need a process to wait
 * for start one in the background and reap it themselves.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "linux/linux_platform.h"

extern char** environ;

namespace upgrader {
namespace {

namespace fs = std::filesystem;

struct LinuxBackend : testing::Test {
  // Must stay declared before platform: members initialise in declaration order, and platform's
  // path is built from dir.
  fs::path dir =
      fs::temp_directory_path() / ("korrin-upgrader-" + std::to_string(std::random_device()()));
  LinuxPlatform platform{dir / "install-record"};
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  // Returns while the child is still running, so the caller has to reap it with waitpid.
  // posix_spawn does not search PATH, so program must be a full path.
  pid_t start(const fs::path& program, const char* argument) {
    pid_t child = 0;
    std::string path = program.string();
    char* argv[] = {path.data(), const_cast<char*>(argument), nullptr};
    EXPECT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ), 0);
    return child;
  }
};

std::string read(const fs::path& path) {
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

TEST_F(LinuxBackend, WaitsOnlyForAProcessRunningTheProgram) {
  const fs::path program = dir / "app";
  // A private copy of sleep, so that only this child keeps the file busy.
  fs::copy_file("/bin/sleep", program);
  const pid_t child = start(program, "30");
  // Its executable is busy while it runs.
  EXPECT_EQ(platform.probe_write(program.string()), WriteProbe::Busy);
  EXPECT_EQ(platform.wait_for_process(static_cast<std::uint32_t>(child), "/bin/true"),
            ProcessWait::OtherProgram);
  ::kill(child, SIGTERM);
  // Returns once it ended, whether or not the kernel had finished it off before the check.
  EXPECT_THAT(platform.wait_for_process(static_cast<std::uint32_t>(child), program.string()),
              testing::AnyOf(ProcessWait::Ended, ProcessWait::NotOpened));
  ::waitpid(child, nullptr, 0);
  // waitpid has reaped the child, so its id no longer names a process. For the same reason the
  // copy can be opened for writing again below.
  EXPECT_EQ(platform.wait_for_process(static_cast<std::uint32_t>(child), std::nullopt),
            ProcessWait::NotOpened);
  EXPECT_EQ(platform.probe_write(program.string()), WriteProbe::Opened);
  EXPECT_EQ(platform.probe_write((dir / "missing").string()), WriteProbe::Failed);

  // Still unreaped when the wait returns, so a child that has exited but remains a zombie has to
  // count as ended.
  const pid_t short_lived = start("/bin/sleep", "0.1");
  EXPECT_EQ(platform.wait_for_process(static_cast<std::uint32_t>(short_lived), "/bin/sleep"),
            ProcessWait::Ended);
  ::waitpid(short_lived, nullptr, 0);
}

TEST_F(LinuxBackend, RunsInstallersAndReportsTheirExitCodes) {
  EXPECT_EQ(platform.run_and_wait("/bin/sh", {"-c", "exit 3"}).exit_code, 3);
  EXPECT_EQ(platform.run_and_wait("/bin/true", {}).exit_code, 0);
  auto missing = platform.run_and_wait((dir / "none").string(), {});
  EXPECT_FALSE(missing.exit_code);
  EXPECT_FALSE(missing.error.empty());
}

TEST_F(LinuxBackend, DigestsFiles) {
  // The temporary stream closes at the end of the statement, so the bytes are on disk before they
  // are digested.
  std::ofstream(dir / "f") << "abc";
  EXPECT_EQ(platform.sha256_of((dir / "f").string()),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_FALSE(platform.sha256_of((dir / "none").string()));
}

TEST_F(LinuxBackend, TheVersionRecordIsUpdatedOnlyWhereTheInstallerCreatedIt) {
  platform.write_version_record({"1.4.2", 1, 4});
  EXPECT_FALSE(fs::exists(dir / "install-record"));
  // The existing DisplayVersion is replaced in its place, InstallLocation is kept, and the two
  // missing keys are appended.
  std::ofstream(dir / "install-record") << "InstallLocation=/opt/k\nDisplayVersion=1.0\n";
  platform.write_version_record({"1.4.2", 1, 4});
  EXPECT_EQ(read(dir / "install-record"),
            "InstallLocation=/opt/k\nDisplayVersion=1.4.2\nVersionMajor=1\nVersionMinor=4\n");
}

}  // namespace
}  // namespace upgrader
