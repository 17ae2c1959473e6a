// korrin-cli.exe performs a score into a window of the test's own under Wine, as a player starts
// it: the window has the foreground, the play hotkey F8 is pressed and released, and every note
// key and mouse button the schedule asks for arrives as a message, with its release.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "tools/win32_child_process.h"
#include "tools/win32_recorder_window.h"

namespace korrin {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using tools::ChildProcess;
using tools::Win32ReceivedInput;
using Kind = Win32ReceivedInput::Kind;

const std::string kScore = KORRIN_SOURCE_DIR "/examples/ode-to-joy.mid";
// The first 12 s of the score, at speed 1.5: 8 s of playing. Without the game's frame rule, whose
// planning has tests of its own, the schedule lists every note as one event.
const std::vector<std::string> kCut = {"--range-end", "12", "--frame-rate", "0"};
constexpr unsigned int kSlotKeys[8] = {'Z', 'X', 'C', 'V', 'B', 'N', 'M', VK_OEM_COMMA};

Json schedule_of(const std::string& score) {
  std::string text;
  std::vector<std::string> arguments = {"schedule", score};
  arguments.insert(arguments.end(), kCut.begin(), kCut.end());
  ChildProcess cli(KORRIN_CLI, arguments, [&](const std::string& line) { text += line; });
  EXPECT_EQ(cli.wait(60000), 0);
  return Json::parse(text);
}

void press_play_hotkey() {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = VK_F8;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(VK_F8, MAPVK_VK_TO_VSC));
  SendInput(1, &input, sizeof input);
  std::this_thread::sleep_for(100ms);
  input.ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(1, &input, sizeof input);
}

TEST(WindowsPerformance, KorrinCliPlaysEveryNoteIntoTheForegroundWindowAfterF8) {
  const Json schedule = schedule_of(kScore);
  ASSERT_FALSE(schedule["events"].empty());
  auto recorder = tools::Win32RecorderWindow::open();
  ASSERT_TRUE(recorder);

  std::mutex mutex;
  std::vector<std::string> phases;
  std::atomic<bool> waiting = false;
  std::vector<std::string> arguments = {"play", kScore, "--speed", "1.5"};
  arguments.insert(arguments.end(), kCut.begin(), kCut.end());
  ChildProcess play(KORRIN_CLI, arguments, [&](const std::string& line) {
    const Json parsed = Json::parse(line, nullptr, false);
    if (!parsed.contains("status")) return;
    std::lock_guard lock(mutex);
    phases.push_back(parsed["status"].value("phase", ""));
    if (phases.back() == "waiting") waiting = true;
  });
  ASSERT_TRUE(play.started());
  for (int i = 0; i < 600 && !waiting; ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(waiting) << "the performance never waited for the play hotkey";
  recorder->take_foreground();
  press_play_hotkey();
  EXPECT_EQ(play.wait(180000), 0);
  {
    std::lock_guard lock(mutex);
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.front(), "loaded");
    EXPECT_EQ(phases.back(), "done");
  }

  std::vector<Win32ReceivedInput> inputs = recorder->inputs();
  std::erase_if(inputs, [](const Win32ReceivedInput& i) {
    return (i.kind == Kind::KeyDown || i.kind == Kind::KeyUp) && i.vk == VK_F8;
  });
  // Every note key press in the schedule's order, each by scan code and virtual key, released
  // before the next one; every button pressed is released; the times only grow.
  std::vector<std::int64_t> press_times;
  std::size_t next_event = 0;
  bool key_down = false;
  unsigned int down_vk = 0;
  int buttons_down[3] = {0, 0, 0};
  std::int64_t last_t = 0;
  for (const Win32ReceivedInput& input : inputs) {
    EXPECT_GE(input.t_ns, last_t);
    last_t = input.t_ns;
    switch (input.kind) {
      case Kind::KeyDown: {
        ASSERT_FALSE(key_down) << "a note key (" << input.vk << ") was pressed while another ("
                               << down_vk << ") was down, at event " << next_event;
        ASSERT_LT(next_event, schedule["events"].size());
        const int slot = schedule["events"][next_event]["slot"];
        EXPECT_EQ(input.vk, kSlotKeys[slot - 1]) << "event " << next_event;
        EXPECT_EQ(input.scan, 0x2Bu + static_cast<unsigned int>(slot)) << "event " << next_event;
        EXPECT_FALSE(input.repeat);
        press_times.push_back(input.t_ns);
        key_down = true;
        down_vk = input.vk;
        ++next_event;
        break;
      }
      case Kind::KeyUp:
        EXPECT_TRUE(key_down);
        key_down = false;
        break;
      case Kind::ButtonDown:
        ++buttons_down[input.vk];
        break;
      case Kind::ButtonUp:
        --buttons_down[input.vk];
        break;
    }
  }
  EXPECT_EQ(next_event, schedule["events"].size());
  EXPECT_FALSE(key_down);
  for (int held : buttons_down) EXPECT_EQ(held, 0);
  for (unsigned int vk : kSlotKeys) EXPECT_FALSE(GetAsyncKeyState(static_cast<int>(vk)) & 0x8000);

  // How far each press lay from its time in the schedule, aligned on the first: for the log.
  std::vector<double> errors_ms;
  const double first = schedule["events"][0]["start"];
  for (std::size_t i = 0; i < press_times.size(); ++i) {
    const double due = (schedule["events"][i]["start"].get<double>() - first) / 1.5 * 1000;
    const double got = static_cast<double>(press_times[i] - press_times[0]) / 1e6;
    errors_ms.push_back(std::abs(got - due));
  }
  std::sort(errors_ms.begin(), errors_ms.end());
  if (!errors_ms.empty())
    std::printf("%zu presses; error against the schedule: median %.2f ms, max %.2f ms\n",
                errors_ms.size(), errors_ms[errors_ms.size() / 2], errors_ms.back());
}

}  // namespace
}  // namespace korrin
