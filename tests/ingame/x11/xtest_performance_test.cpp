// Real performances under Xvfb: XTest input into a recorder window, read back as X events.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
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

// Times are in seconds. The slot number is cast unchecked, so callers must pass a valid one; the
// tests use 1 to 8.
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
  void tap_play_hotkey() { tap(XK_F8); }
  // Each XFlush matters: Xlib only buffers the request, so without the first one the press could
  // leave together with the release after the sleep, and the key would not be held for 60 ms.
  void tap(KeySym key) {
    const KeyCode code = XKeysymToKeycode(display_, key);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(60ms);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XFlush(display_);
  }
  // The server's repeat setting of the key, as the player's desktop settings make it.
  bool repeats(KeySym key) {
    const KeyCode code = XKeysymToKeycode(display_, key);
    XKeyboardState state{};
    XGetKeyboardControl(display_, &state);
    // auto_repeats holds one bit per keycode, eight to a byte: keycode 52 is bit 4 of byte 6.
    return (static_cast<unsigned char>(state.auto_repeats[code / 8]) >> (code % 8)) & 1;
  }
  void set_repeat(KeySym key, bool on) {
    // KBKey limits the change to this one key; without it the mode would apply to the whole
    // keyboard. XSync waits until the server has handled the request, so a performance started
    // next, on its own connection, already sees the new setting.
    XKeyboardControl control{};
    control.key = XKeysymToKeycode(display_, key);
    control.auto_repeat_mode = on ? AutoRepeatModeOn : AutoRepeatModeOff;
    XChangeKeyboardControl(display_, KBKey | KBAutoRepeatMode, &control);
    XSync(display_, False);
  }
  // Asks the server for its own key and button state, so it also notices input that stayed down
  // without the recorder window hearing of it.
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
  // Null when the display could not be opened. The destructor allows for that, but the other
  // methods need an open display.
  Display* display_;
};

// Polls every 10 ms for about five seconds. It searches the whole history, so a phase that has
// already passed still counts; each run therefore needs a fresh sink, or an earlier run's phase
// would satisfy the wait.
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
  // The buttons overlap on purpose. Left is wanted by the first two notes and Right by the third
  // and fourth, and the fourth starts at 0.205 while the third still sounds until 0.25.
  std::vector<PerformanceEvent> events = {
      note(0, 0.05, 1, {MouseButton::Left, MouseButton::Middle}),
      note(0.1, 0.05, 2, {MouseButton::Left}), note(0.2, 0.05, 8, {MouseButton::Right}),
      note(0.205, 0.05, 6, {MouseButton::Right, MouseButton::Middle}), note(0.3, 0.05, 3)};
  // The performance runs on its own thread while this one acts as the player. The lambda captures
  // locals by reference, which holds because the future is declared after them: it is destroyed
  // first, and the destructor of a std::async future waits for the thread.
  auto performance = std::async(std::launch::async, [&] {
    return run_performance({sink, control, events, 0.35, **input, clock});
  });
  // The hotkey must come only once the performance waits for it; an earlier tap could be missed
  // and leave it waiting.
  ASSERT_TRUE(wait_for_phase(sink, "waiting"));
  player.tap_play_hotkey();
  const PerformanceEnd end = performance.get();
  EXPECT_EQ(end.phase, PerformancePhase::Done) << end.message;

  std::vector<ReceivedInput> received = recorder->read(300);
  std::map<std::string, int> key_balance, button_balance;
  std::vector<std::string> presses;
  for (const ReceivedInput& r : received) {
    // Server repeats are not presses by the performance and would upset the balance below. F8 is
    // the player's own key, so it is left out too.
    if (r.repeat) continue;
    const std::string key = recorder->key_name(r.code);
    if (key == "F8") continue;
    switch (r.kind) {
      case ReceivedInput::Kind::KeyDown:
        // The value before the change is compared: a press needs a balance of 0 and a release a
        // balance of 1. A key seen for the first time starts at 0.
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
  // A button shared with the note before is not pressed again: button1 appears once for the first
  // two notes, and the fourth adds only button2 because button3 is still down.
  EXPECT_EQ(presses, (std::vector<std::string>{"button1", "button2", "z", "x", "button3", "comma",
                                               "button2", "n", "c"}));
  for (const auto& [key, balance] : key_balance) EXPECT_EQ(balance, 0) << key;
  for (const auto& [button, balance] : button_balance) EXPECT_EQ(balance, 0) << button;
  EXPECT_FALSE(player.anything_down());
}

// A folder of the test's own for the saved repeat setting.
struct SavedSettingDir {
  // The process id and test name keep parallel runs apart. Only the path is built here, no folder
  // is made; remove_all accepts a path that does not exist.
  SavedSettingDir()
      : path(std::filesystem::temp_directory_path() /
             ("korrin-x11-repeat-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {}
  ~SavedSettingDir() { std::filesystem::remove_all(path); }
  std::filesystem::path file() const { return path / kNoteKeyRepeatFile; }
  std::filesystem::path path;
};

struct KeyCount {
  int presses = 0;  // repeats included
  int releases = 0;
};

// The presses and releases of the key "z" (slot 1) the recorder window received.
KeyCount z_count(tools::RecorderWindow& recorder) {
  KeyCount count;
  for (const ReceivedInput& r : recorder.read(300)) {
    if (recorder.key_name(r.code) != "z") continue;
    // Repeats are counted here, unlike in the test above, because they are what the next test
    // measures.
    if (r.kind == ReceivedInput::Kind::KeyDown) ++count.presses;
    if (r.kind == ReceivedInput::Kind::KeyUp) ++count.releases;
  }
  return count;
}

// The server repeats a key that XTest holds as it repeats a real one; a performance keeps its
// note keys from repeating, so a long note is one press and one release.
TEST(XTestPerformance, ANoteHeldOneAndAHalfSecondsIsOnePressAndOneRelease) {
  auto server = XvfbServer::start();
  if (!server) GTEST_SKIP() << "Xvfb is not installed";
  std::string error;
  auto recorder = tools::RecorderWindow::open(server->display(), error);
  ASSERT_TRUE(recorder) << error;
  auto input = platform::X11Input::open(server->display());
  ASSERT_TRUE(input) << input.error();
  Player player(server->display());
  // Declared before note_repeat, so the folder is removed only after that object is gone.
  SavedSettingDir dir;
  NoteKeyRepeat note_repeat(**input, dir.file());
  platform::Clock& clock = platform::monotonic_clock();

  // The first run, without a NoteKeyRepeat, proves that this server does repeat a held key;
  // otherwise the single press in the second run would prove nothing. The cast gives both list
  // elements the same pointer type.
  for (NoteKeyRepeat* repeat : {static_cast<NoteKeyRepeat*>(nullptr), &note_repeat}) {
    SCOPED_TRACE(repeat ? "repeat kept off" : "repeat left alone");
    RecordingSink sink(clock);
    auto control = std::make_shared<PlayControl>();
    control->running = true;
    auto performance = std::async(std::launch::async, [&] {
      return run_performance({sink, control, {note(0, 1.5, 1)}, 1.5, **input, clock, true, repeat});
    });
    ASSERT_TRUE(wait_for_phase(sink, "waiting"));
    player.tap_play_hotkey();
    EXPECT_EQ(performance.get().phase, PerformancePhase::Done);
    const KeyCount z = z_count(*recorder);
    EXPECT_EQ(z.releases, 1);
    if (repeat)
      EXPECT_EQ(z.presses, 1);
    else
      EXPECT_GT(z.presses, 1) << "the server did not repeat the held key";
    EXPECT_TRUE(player.repeats(XK_z));
  }
}

// However the performance ends, the key's repeat setting is the player's again, on or off.
TEST(XTestPerformance, EveryEndingGivesTheKeyItsRepeatSettingBack) {
  auto server = XvfbServer::start();
  if (!server) GTEST_SKIP() << "Xvfb is not installed";
  std::string error;
  auto recorder = tools::RecorderWindow::open(server->display(), error);
  ASSERT_TRUE(recorder) << error;
  auto input = platform::X11Input::open(server->display());
  ASSERT_TRUE(input) << input.error();
  Player player(server->display());
  SavedSettingDir dir;
  NoteKeyRepeat note_repeat(**input, dir.file());
  platform::Clock& clock = platform::monotonic_clock();

  // Both values of the player's setting appear, so an ending that simply switched repeat on would
  // fail the rows with false. The stop rows cut the 0.6 second note short, one through the F9 key
  // and one directly through the control.
  const struct {
    const char* ending;
    bool player_setting;
    std::function<void(PlayControl&)> end;  // called while the note is held
    PerformancePhase phase;
  } endings[] = {
      {"done", true, [](PlayControl&) {}, PerformancePhase::Done},
      {"done", false, [](PlayControl&) {}, PerformancePhase::Done},
      {"stop hotkey", true, [&](PlayControl&) { player.tap(XK_F9); }, PerformancePhase::Stopped},
      {"stop request, as when the program closes", false,
       [](PlayControl& control) { control.stop_requested = true; }, PerformancePhase::Stopped},
  };
  for (const auto& e : endings) {
    SCOPED_TRACE(std::string(e.ending) + (e.player_setting ? ", repeat on" : ", repeat off"));
    player.set_repeat(XK_z, e.player_setting);
    // x gets the opposite setting to z, so a change made to the whole keyboard would show.
    player.set_repeat(XK_x, !e.player_setting);
    RecordingSink sink(clock);
    auto control = std::make_shared<PlayControl>();
    control->running = true;
    auto performance = std::async(std::launch::async, [&] {
      return run_performance(
          {sink, control, {note(0, 0.6, 1)}, 0.6, **input, clock, true, &note_repeat});
    });
    ASSERT_TRUE(wait_for_phase(sink, "waiting"));
    // Repeat is already off while the performance waits, before any note is pressed, and the file
    // with the saved setting exists for as long as the change lasts.
    EXPECT_FALSE(player.repeats(XK_z));
    EXPECT_TRUE(std::filesystem::exists(dir.file()));
    player.tap_play_hotkey();
    // The ending must meet a performance that has started, not one still waiting for the hotkey.
    ASSERT_TRUE(wait_for_phase(sink, "playing"));
    e.end(*control);
    EXPECT_EQ(performance.get().phase, e.phase);
    EXPECT_EQ(player.repeats(XK_z), e.player_setting);
    // A key the performance does not use was never touched.
    EXPECT_EQ(player.repeats(XK_x), !e.player_setting);
    EXPECT_FALSE(std::filesystem::exists(dir.file()));
    (void)recorder->read(50);
  }
}

// There is no Player or recorder window here: each would hold a connection of its own to the
// killed server, and Xlib by default ends the process when a connection is lost.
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
  // 200 notes 0.02 apart fill four seconds, so plenty are still to be sent when the server dies
  // about 0.2 seconds in. The slots cycle from 1 to 8.
  for (int i = 0; i < 200; ++i) events.push_back(note(i * 0.02, 0.01, 1 + i % 8));
  auto performance = std::async(std::launch::async, [&] {
    // With false the performance goes to "playing" without the hotkey, so nobody has to tap it.
    return run_performance({sink, control, events, 4.0, **input, clock, false});
  });
  ASSERT_TRUE(wait_for_phase(sink, "playing"));
  std::this_thread::sleep_for(200ms);
  server->kill_now();
  const PerformanceEnd end = performance.get();
  EXPECT_EQ(end.phase, PerformancePhase::Error);
  EXPECT_EQ(end.message, "SendInput 发键失败，可尝试用管理员运行桌面端");
  // The failure must reach the event listeners as the last status, not just the caller through the
  // returned end.
  EXPECT_EQ(sink.statuses().back()["phase"], "error");
}

}  // namespace
}  // namespace korrin::ingame
