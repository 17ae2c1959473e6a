// The single-instance guard on Windows, with real processes under Wine: a second start hands
// over to the first one's window, a start from another path finds no window of its own program,
// and an elevated relaunch waits for the old instance to quit and then takes its place.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tools/win32_child_process.h"

namespace korrin {
namespace {

using namespace std::chrono_literals;
using tools::ChildProcess;

// What one probe printed, seen from the test's thread.
struct ProbeLines {
  std::atomic<HWND> window = nullptr;
  std::atomic<int> restored = 0;
  std::atomic<bool> handed_over = false;

  ChildProcess::LineReader reader() {
    return [this](const std::string& line) {
      if (line.starts_with("owner "))
        window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::stoull(line.substr(6))));
      if (line == "restored") ++restored;
      if (line == "handed-over") handed_over = true;
    };
  }
};

template <class Condition>
bool eventually(Condition condition) {
  for (int i = 0; i < 300; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

TEST(WindowsSingleInstance, ASecondStartBringsTheFirstWindowForwardAndEnds) {
  ProbeLines first;
  ChildProcess owner(KORRIN_INSTANCE_PROBE, {}, first.reader());
  ASSERT_TRUE(eventually([&] { return first.window.load() != nullptr; }));
  ASSERT_TRUE(eventually([&] { return IsIconic(first.window) != 0; }));

  ProbeLines second;
  ChildProcess again(KORRIN_INSTANCE_PROBE, {}, second.reader());
  EXPECT_EQ(again.wait(30000), 0);
  EXPECT_TRUE(second.handed_over);
  EXPECT_EQ(second.window.load(), nullptr);
  EXPECT_TRUE(eventually([&] { return first.restored > 0; }));
  EXPECT_FALSE(IsIconic(first.window));
  EXPECT_EQ(GetForegroundWindow(), first.window.load());

  // The same program from another folder is another program: it ends without touching the
  // first one's window.
  const std::filesystem::path copy =
      std::filesystem::temp_directory_path() / "korrin-probe-copy" / "instance_probe.exe";
  std::filesystem::create_directories(copy.parent_path());
  std::filesystem::copy_file(tools::windows_path(KORRIN_INSTANCE_PROBE), copy,
                             std::filesystem::copy_options::overwrite_existing);
  ShowWindow(first.window, SW_MINIMIZE);
  ASSERT_TRUE(eventually([&] { return IsIconic(first.window) != 0; }));
  ProbeLines elsewhere;
  ChildProcess other(copy.string(), {}, elsewhere.reader());
  EXPECT_EQ(other.wait(30000), 0);
  EXPECT_TRUE(elsewhere.handed_over);
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(IsIconic(first.window));

  PostMessageW(first.window, WM_CLOSE, 0, 0);
  EXPECT_EQ(owner.wait(30000), 0);
}

TEST(WindowsSingleInstance, ARelaunchWaitsForTheOldInstanceToQuitAndTakesOver) {
  ProbeLines old_lines;
  ChildProcess old_instance(KORRIN_INSTANCE_PROBE, {}, old_lines.reader());
  ASSERT_TRUE(eventually([&] { return old_lines.window.load() != nullptr; }));

  ProbeLines new_lines;
  ChildProcess relaunched(KORRIN_INSTANCE_PROBE, {"--relaunch-admin"}, new_lines.reader());
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(new_lines.window.load(), nullptr) << "it must wait while the old instance runs";
  PostMessageW(old_lines.window, WM_CLOSE, 0, 0);
  EXPECT_EQ(old_instance.wait(30000), 0);
  ASSERT_TRUE(eventually([&] { return new_lines.window.load() != nullptr; }));
  EXPECT_FALSE(new_lines.handed_over);
  PostMessageW(new_lines.window, WM_CLOSE, 0, 0);
  EXPECT_EQ(relaunched.wait(30000), 0);
}

}  // namespace
}  // namespace korrin
