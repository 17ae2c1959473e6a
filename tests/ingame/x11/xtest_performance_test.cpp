// Real performances under Xvfb: XTest input into a recorder window, read back as X events.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <thread>

#include "harmonica_ingame/play_loop.h"
#include "platform/timing.h"
#include "platform/x11/x11_input.h"
#include "recording_sink.h"
#include "tools/recorder_window.h"
#include "x11/xvfb_server.h"

// Last: Xlib's macros (None, Status, Bool) would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace korrin::ingame {
namespace {

using namespace std::chrono_literals;
using harmonica::MouseButton;
using harmonica::PerformanceEvent;
using testing::RecordingSink;
using testing::XvfbServer;
using tools::ReceivedInput;

PerformanceEvent note(double start, double duration, int slot, std::vector<MouseButton> b = {}) {
  return {std::move(b), start, duration, static_cast<harmonica::NoteSlot>(slot)};
}

// The player's hand: presses the play hotkey through a connection of its own.
class Player {
 public:
  explicit Player(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}
  ~Player() {
    if (display_) XCloseDisplay(display_);
  }
  void tap_play_hotkey() {
    const KeyCode f8 = XKeysymToKeycode(display_, XK_F8);
    XTestFakeKeyEvent(display_, f8, True, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(60ms);
    XTestFakeKeyEvent(display_, f8, False, CurrentTime);
    XFlush(display_);
  }
  bool anything_down() {
    char keys[32] = {};
    XQueryKeymap(display_, keys);
    Window root, child;
    int rx, ry, x, y;
    unsigned int mask = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rx, &ry, &x, &y, &mask);
    for (char k : keys)
      if (k) return true;
    return (mask & (Button1Mask | Button2Mask | Button3Mask)) != 0;
  }

 private:
  Display* display_;
};

bool wait_for_phase(const RecordingSink& sink, const std::string& phase) {
  for (int i = 0; i < 500; ++i) {
    for (const Json& s : sink.statuses())
      if (s["phase"] == phase) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(XTestPerformance, EveryPressReachesTheFocusedWindowWithItsRelease) {
  auto server = XvfbServer::start();
  if (!server) GTEST_SKIP() << "Xvfb is not installed";
  std::string error;
  auto recorder = tools::RecorderWindow::open(server->display(), error);
  ASSERT_TRUE(recorder) << error;
  auto input = platform::X11Input::open(server->display());
  ASSERT_TRUE(input) << input.error();
  Player player(server->display());

  platform::Clock& clock = platform::monotonic_clock();
  RecordingSink sink(clock);
  auto control = std::make_shared<PlayControl>();
  control->running = true;
  std::vector<PerformanceEvent> events = {
      note(0, 0.05, 1, {MouseButton::Left, MouseButton::Middle}),
      note(0.1, 0.05, 2, {MouseButton::Left}), note(0.2, 0.05, 8, {MouseButton::Right}),
      note(0.205, 0.05, 6, {MouseButton::Right, MouseButton::Middle}), note(0.3, 0.05, 3)};
  auto performance = std::async(std::launch::async, [&] {
    return run_performance({sink, control, events, 0.35, **input, clock});
  });
  ASSERT_TRUE(wait_for_phase(sink, "waiting"));
  player.tap_play_hotkey();
  const PerformanceEnd end = performance.get();
  EXPECT_EQ(end.phase, PerformancePhase::Done) << end.message;

  std::vector<ReceivedInput> received = recorder->read(300);
  std::map<std::string, int> key_balance, button_balance;
  std::vector<std::string> presses;
  for (const ReceivedInput& r : received) {
    if (r.repeat) continue;
    const std::string key = recorder->key_name(r.code);
    if (key == "F8") continue;
    switch (r.kind) {
      case ReceivedInput::Kind::KeyDown:
        EXPECT_EQ(key_balance[key]++, 0) << key << " pressed twice";
        presses.push_back(key);
        break;
      case ReceivedInput::Kind::KeyUp:
        EXPECT_EQ(key_balance[key]--, 1) << key << " released while up";
        break;
      case ReceivedInput::Kind::ButtonDown:
        EXPECT_EQ(button_balance[std::to_string(r.code)]++, 0);
        presses.push_back("button" + std::to_string(r.code));
        break;
      case ReceivedInput::Kind::ButtonUp:
        EXPECT_EQ(button_balance[std::to_string(r.code)]--, 1);
        break;
    }
  }
  EXPECT_EQ(presses, (std::vector<std::string>{"button1", "button2", "z", "x", "button3", "comma",
                                               "button2", "n", "c"}));
  for (const auto& [key, balance] : key_balance) EXPECT_EQ(balance, 0) << key;
  for (const auto& [button, balance] : button_balance) EXPECT_EQ(balance, 0) << button;
  EXPECT_FALSE(player.anything_down());
}

TEST(XTestPerformance, ADisplayThatGoesAwayEndsWithAnInjectionError) {
  auto server = XvfbServer::start();
  if (!server) GTEST_SKIP() << "Xvfb is not installed";
  auto input = platform::X11Input::open(server->display());
  ASSERT_TRUE(input) << input.error();

  platform::Clock& clock = platform::monotonic_clock();
  RecordingSink sink(clock);
  auto control = std::make_shared<PlayControl>();
  control->running = true;
  std::vector<PerformanceEvent> events;
  for (int i = 0; i < 200; ++i) events.push_back(note(i * 0.02, 0.01, 1 + i % 8));
  auto performance = std::async(std::launch::async, [&] {
    return run_performance({sink, control, events, 4.0, **input, clock, false});
  });
  ASSERT_TRUE(wait_for_phase(sink, "playing"));
  std::this_thread::sleep_for(200ms);
  server->kill_now();
  const PerformanceEnd end = performance.get();
  EXPECT_EQ(end.phase, PerformancePhase::Error);
  EXPECT_EQ(end.message, "SendInput 发键失败，可尝试用管理员运行桌面端");
  EXPECT_EQ(sink.statuses().back()["phase"], "error");
}

}  // namespace
}  // namespace korrin::ingame
