/*
 * Runs whole performances in virtual time and compares what the loop injected and reported with
 * expected times. A test plans the player's key presses beforehand as spans of virtual time, calls
 * run_performance, which returns when the performance has ended, and then reads the recorded
 * inputs and statuses. Input times are mostly counted from the start of playback, so at normal
 * speed they read as milliseconds of the score. Tests with several cases build a new clock, input
 * and sink for each, because time and records carry on from one run to the next.
 */
#include "harmonica_ingame/play_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/fake/fake_input.h"
#include "platform/fake/fake_input_clock.h"
#include "recording_sink.h"

namespace korrin::ingame {
namespace {

using namespace std::chrono_literals;
using harmonica::MouseButton;
using harmonica::PerformanceEvent;
using platform::Nanos;
using platform::fake::FakeInput;
using platform::fake::InputRecord;
using platform::fake::VirtualClock;
using testing::RecordingSink;
using Kind = InputRecord::Kind;

constexpr std::uint32_t kF6 = 117, kF7 = 118, kF8 = 119, kF9 = 120;
// With the play hotkey down from 1000 ms to 1050 ms: seen down at the 30 ms poll of 1020 ms,
// up at the 20 ms poll of 1060 ms, and playback begins 150 ms later.
constexpr Nanos kPlayPressed = 1000ms;
// Waiting begins at 450 ms. 450 + 19 x 30 = 1020 is the first poll that finds the key down, 1020 +
// 2 x 20 = 1060 the first after its release at 1050, and 1060 + 150 gives 1210. A change to one of
// these intervals in the loop moves this start and the tests that count from it.
constexpr Nanos kPlaybackStart = 1210ms;

// Start and duration are in seconds. The slot is not checked, so a test can build an event with a
// slot outside 1 to 8.
PerformanceEvent note(double start, double duration, int slot, std::vector<MouseButton> b = {}) {
  return {std::move(b), start, duration, static_cast<harmonica::NoteSlot>(slot)};
}

double ms_of(Nanos t) { return static_cast<double>(t.count()) / 1e6; }

// An input as (ms after playback began, kind, slot or button).
using Input = std::tuple<double, Kind, int>;

class PlayLoopTest : public ::testing::Test {
 protected:
  // Plans the press that starts playback, so a test adds just the player's later keys. Tests with
  // a fake input of their own have to plan it again.
  void SetUp() override { tap(kF8, kPlayPressed); }

  // Presses nothing yet: the loop finds the key down when its polls fall within this span of
  // virtual time.
  void tap(std::uint32_t vk, Nanos at, Nanos length = 50ms) { input.hold_key(vk, at, at + length); }

  // Runs on the calling thread until the performance ends. The flag is set here, as the loop
  // expects its starter to have done, and the loop must clear it. The check that nothing is left
  // pressed thereby covers each test that plays through this helper.
  PerformanceEnd play(std::vector<PerformanceEvent> events, double total) {
    control->running = true;
    PerformanceEnd end = run_performance({sink, control, std::move(events), total, input, clock});
    EXPECT_FALSE(control->running);
    EXPECT_FALSE(input.anything_pressed());
    return end;
  }

  std::vector<Input> inputs() const {
    std::vector<Input> out;
    for (const InputRecord& r : input.records())
      out.emplace_back(ms_of(r.t - kPlaybackStart), r.kind, r.code);
    return out;
  }

  // When the first status of that phase was sent after `after`.
  Nanos sent_at(const std::string& phase, Nanos after = Nanos{-1}) const {
    // The comparison is strict: with the default of -1 a status at time 0 still counts, and with
    // the time of a status already found the search goes on behind it. That is how the second
    // "playing", after a pause, is found.
    for (const auto& e : sink.events())
      if (e.name == "harmonica-ingame" && e.payload["phase"] == phase && e.t > after) return e.t;
    // Marks the test as failed but lets it go on, so a time still has to be returned.
    ADD_FAILURE() << "no " << phase << " status";
    return Nanos{0};
  }

  VirtualClock clock;
  FakeInput input{clock};
  RecordingSink sink{clock};
  std::shared_ptr<PlayControl> control = std::make_shared<PlayControl>();
};

// The sizes are asserted first, since the loop indexes both lists. The small tolerance takes up
// the rounding between seconds and nanoseconds, while kinds and codes must be equal.
void expect_inputs(const std::vector<Input>& got, const std::vector<Input>& want,
                   double tolerance_ms = 0.01) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(std::get<0>(got[i]), std::get<0>(want[i]), tolerance_ms) << "input " << i;
    EXPECT_EQ(std::get<1>(got[i]), std::get<1>(want[i])) << "input " << i;
    EXPECT_EQ(std::get<2>(got[i]), std::get<2>(want[i])) << "input " << i;
  }
}

TEST_F(PlayLoopTest, StatusesFollowThePhasesFromLoadedToDone) {
  const PerformanceEnd end = play({note(0, 0.4, 1), note(0.5, 0.4, 2), note(1.0, 0.4, 3)}, 1.4);
  EXPECT_EQ(end.phase, PerformancePhase::Done);
  EXPECT_EQ(sink.phases(), (std::vector<std::string>{"loaded", "waiting", "playing", "done"}));

  const std::vector<Json> s = sink.statuses();
  EXPECT_EQ(s.front().dump(), R"({"phase":"loaded","message":"曲谱加载成功","play_key":"F8",)"
                              R"("slower_key":"F6","faster_key":"F7"})");
  EXPECT_EQ(s[1].dump(), R"({"phase":"waiting","message":"按 F8 开始播放","play_key":"F8",)"
                         R"("slower_key":"F6","faster_key":"F7"})");
  EXPECT_EQ(s[2]["elapsed_ms"], 0);
  EXPECT_EQ(s[3]["elapsed_ms"], 0);
  EXPECT_EQ(s[2]["duration_ms"], 1400);
  // The last progress status reaches the full 1400 ms, so a progress bar gets to its end; "done"
  // follows it with a message and no position.
  EXPECT_EQ(s[s.size() - 2]["elapsed_ms"], 1400);
  EXPECT_EQ(s.back()["message"], "演奏结束");
  EXPECT_FALSE(s.back().contains("elapsed_ms"));

  EXPECT_EQ(sent_at("waiting"), 450ms);
  EXPECT_EQ(sent_at("playing"), kPlaybackStart);
  // Progress at most every 250 ms: 1.4 s of playback gives the two at its start, five more and
  // the last one.
  EXPECT_EQ(s.size(), 2u + 2u + 5u + 1u + 1u);
}

// A key goes up at the end of its note or 10 ms before the next start, whichever is earlier: 500
// against 300 - 10 gives 290. With starts 5 ms apart that would lie before the press, so the key
// is held 12 ms and the next event begins late, at 12. Its release stays on the score's clock, at
// 5 + 100 = 105. The 2 s note is let go after 1440 ms although the next one starts at 3000, while
// a 500 ms note sounds in full.
TEST_F(PlayLoopTest, KeysFollowTheScheduleAndTheHoldRule) {
  const struct {
    const char* name;
    std::vector<PerformanceEvent> events;
    std::vector<Input> inputs;
  } cases[] = {
      {"a long note is shortened",
       {note(0, 2.0, 1), note(3.0, 0.5, 2)},
       {{0, Kind::KeyDown, 1},
        {1440, Kind::KeyUp, 1},
        {3000, Kind::KeyDown, 2},
        {3500, Kind::KeyUp, 2}}},
      {"a key is released 10 ms before the next start",
       {note(0, 0.5, 1), note(0.3, 0.1, 2)},
       {{0, Kind::KeyDown, 1},
        {290, Kind::KeyUp, 1},
        {300, Kind::KeyDown, 2},
        {400, Kind::KeyUp, 2}}},
      {"events 5 ms apart: 12 ms hold, the next one pressed at once",
       {note(0, 0.1, 1), note(0.005, 0.1, 2)},
       {{0, Kind::KeyDown, 1},
        {12, Kind::KeyUp, 1},
        {12, Kind::KeyDown, 2},
        {105, Kind::KeyUp, 2}}},
      {"events at the same start: 22 ms hold",
       {note(0, 0.1, 1), note(0, 0.1, 2)},
       {{0, Kind::KeyDown, 1},
        {22, Kind::KeyUp, 1},
        {22, Kind::KeyDown, 2},
        {100, Kind::KeyUp, 2}}},
      {"an event without a valid slot is skipped",
       {note(0, 0.1, 1), note(0.2, 0.1, 9), note(0.4, 0.1, 8)},
       {{0, Kind::KeyDown, 1},
        {100, Kind::KeyUp, 1},
        {400, Kind::KeyDown, 8},
        {500, Kind::KeyUp, 8}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualClock fresh_clock;
    FakeInput fresh_input{fresh_clock};
    RecordingSink fresh_sink{fresh_clock};
    fresh_input.hold_key(kF8, kPlayPressed, kPlayPressed + 50ms);
    // The cases share this control and each run clears the flag, so it is set again.
    control->running = true;
    run_performance({fresh_sink, control, c.events, 4.0, fresh_input, fresh_clock});
    std::vector<Input> got;
    for (const InputRecord& r : fresh_input.records())
      got.emplace_back(ms_of(r.t - kPlaybackStart), r.kind, r.code);
    expect_inputs(got, c.inputs);
  }
}

// Pressing a button costs 22 ms before the key, and a change that merely releases one costs 8 ms.
// Left and middle go down at 0, so the first key follows at 22, yet its release stays at 100 and
// is not moved to 122. At 500 the middle button goes up and the key follows at 508.
TEST_F(PlayLoopTest, ButtonsChangeInOrderWithTheirPauses) {
  play({note(0, 0.1, 1, {MouseButton::Left, MouseButton::Middle}),
        note(0.5, 0.1, 2, {MouseButton::Left}), note(1.0, 0.1, 3)},
       1.1);
  expect_inputs(inputs(), {{0, Kind::ButtonDown, 0},
                           {0, Kind::ButtonDown, 1},
                           {22, Kind::KeyDown, 1},
                           {100, Kind::KeyUp, 1},
                           // left stays held, so there is no 22 ms pause
                           {500, Kind::ButtonUp, 1},
                           {508, Kind::KeyDown, 2},
                           {600, Kind::KeyUp, 2},
                           {1000, Kind::ButtonUp, 0},
                           {1008, Kind::KeyDown, 3},
                           {1100, Kind::KeyUp, 3}});
}

// Sleeps that end late, as on a busy machine.
class LateWakingClock : public VirtualClock {
 public:
  // The two delays are separate because the loop has two kinds of sleep, an ordinary one and an
  // exact one, and a test can make either late alone.
  LateWakingClock(Nanos ordinary_late, Nanos exact_late)
      : ordinary_late_(ordinary_late), exact_late_(exact_late) {}
  void sleep_until(Nanos deadline) override {
    VirtualClock::sleep_until(deadline + ordinary_late_);
  }
  void sleep_until_exactly(Nanos deadline) override {
    // Goes to the base class's ordinary sleep on purpose. A call without the qualifier would come
    // back to the override above and add the ordinary delay too.
    VirtualClock::sleep_until(deadline + exact_late_);
  }

 private:
  Nanos ordinary_late_, exact_late_;
};

void expect_back_to_back_on_time(LateWakingClock& clock) {
  // 25 ms apart, every one changing the buttons: each event is due before the previous one is
  // done, so each starts right after it, and its pauses count from then.
  FakeInput input{clock};
  RecordingSink sink{clock};
  input.hold_key(kF8, kPlayPressed, kPlayPressed + 50ms);
  auto control = std::make_shared<PlayControl>();
  control->running = true;
  run_performance(
      {sink,
       control,
       {note(0, 0.02, 1, {MouseButton::Left}), note(0.025, 0.02, 2, {MouseButton::Right}),
        note(0.05, 0.02, 3, {MouseButton::Middle}), note(0.075, 0.02, 1, {MouseButton::Left})},
       0.1,
       input,
       clock});
  const std::vector<InputRecord> records = input.records();
  ASSERT_FALSE(records.empty());
  std::vector<Input> got;
  // Times count from the first input here, as late sleeps also shift the moment playback begins.
  for (const InputRecord& r : records) got.emplace_back(ms_of(r.t - records[0].t), r.kind, r.code);
  // The second event is due at 25: left goes up, right goes down 8 ms later at 33 and the key 22
  // ms after that, at 55. The third was due at 50 and so starts at 55, giving 55 + 8 + 22 = 85,
  // and the fourth ends at 85 + 30 = 115. The keys go up as soon as they are down, since their
  // notes are over by then.
  expect_inputs(got,
                {{0, Kind::ButtonDown, 0},
                 {22, Kind::KeyDown, 1},
                 {22, Kind::KeyUp, 1},
                 {25, Kind::ButtonUp, 0},
                 {33, Kind::ButtonDown, 2},
                 {55, Kind::KeyDown, 2},
                 {55, Kind::KeyUp, 2},
                 {55, Kind::ButtonUp, 2},
                 {63, Kind::ButtonDown, 1},
                 {85, Kind::KeyDown, 3},
                 {85, Kind::KeyUp, 3},
                 {85, Kind::ButtonUp, 1},
                 {93, Kind::ButtonDown, 0},
                 {115, Kind::KeyDown, 1},
                 {115, Kind::KeyUp, 1},
                 {115, Kind::ButtonUp, 0}},
                0.06);  // one step's lateness at most, never the sum of them
}

// The tolerance of 0.06 ms has room for one exact sleep that is 0.05 ms late, but not for two
// added up nor for one ordinary sleep that is 0.3 ms late. Steps must therefore be timed from when
// they were due, with exact sleeps.
TEST(PlayLoop, BackToBackEventsCostNoMoreThanTheirPausesWhenSleepsEndLate) {
  // Ordinary sleeps 0.3 ms late with exact ones on time, then exact ones a little late too: a
  // slightly late step does not push back the steps after it.
  for (const Nanos exact_late : {Nanos{0}, Nanos{50us}}) {
    SCOPED_TRACE(exact_late.count());
    LateWakingClock clock{300us, exact_late};
    expect_back_to_back_on_time(clock);
  }
}

// Score times are divided by 1.5: the start at 2.5 s comes after 1666.7 ms, and the whole 3 s take
// 2000 ms.
TEST_F(PlayLoopTest, SpeedScalesTheClock) {
  control->max_speed = 1500;
  control->speed = 1500;
  play({note(0, 0.5, 1), note(2.5, 0.5, 2)}, 3.0);
  expect_inputs(inputs(), {{0, Kind::KeyDown, 1},
                           {500 / 1.5, Kind::KeyUp, 1},
                           {2500 / 1.5, Kind::KeyDown, 2},
                           {2000, Kind::KeyUp, 2}});
  EXPECT_NEAR(ms_of(sent_at("done") - kPlaybackStart), 2000, 0.01);
}

TEST_F(PlayLoopTest, PauseReleasesEverythingAndResumesFromTheSamePosition) {
  tap(kF8, kPlaybackStart + 500ms);  // pause during the first note
  tap(kF8, 4000ms);                  // resume
  play({note(0, 1.0, 1, {MouseButton::Left}), note(2.0, 0.5, 2)}, 2.5);
  EXPECT_EQ(sink.phases(), (std::vector<std::string>{"loaded", "waiting", "playing", "paused",
                                                     "playing", "done"}));

  const Nanos paused_at = sent_at("paused");
  const Nanos resumed_at = sent_at("playing", paused_at);
  Json paused, resumed;
  // Picks the payload by time and phase together, because "playing" is sent many times and other
  // statuses may share the moment.
  for (const auto& e : sink.events()) {
    if (e.t == paused_at && e.payload["phase"] == "paused") paused = e.payload;
    if (e.t == resumed_at && e.payload["phase"] == "playing") resumed = e.payload;
  }
  const std::uint64_t position_ms = paused["elapsed_ms"];
  // The tap comes 500 ms into playback, and the loop notices it at its next look at the keys, a
  // few milliseconds later at most.
  EXPECT_NEAR(static_cast<double>(position_ms), 500, 8);
  EXPECT_EQ(resumed["elapsed_ms"], paused["elapsed_ms"]);
  // 150 ms after the release, as the play hotkey is polled every 30 ms until down and every
  // 20 ms until up.
  EXPECT_GE(resumed_at, 4050ms + 150ms);
  // The key is released at 4050 ms. At worst a poll has just missed that, which adds 20 ms before
  // the 150 ms begin.
  EXPECT_LE(resumed_at, 4050ms + 20ms + 150ms);

  // After the resume the score clock goes on from the paused position.
  const double pause_ms = ms_of(paused_at - kPlaybackStart);
  // How much later a point of the score comes because of the pause. Playback resumes about 3000 ms
  // after it first began, at position 500, so the shift is about 2500 ms and the second note
  // sounds near 4500 instead of 2000.
  const double shift = ms_of(resumed_at - kPlaybackStart) - static_cast<double>(position_ms);
  // The position was read from a status in whole milliseconds, so the shift can be off by half a
  // millisecond; the tolerance allows for that.
  expect_inputs(inputs(),
                {{0, Kind::ButtonDown, 0},
                 {22, Kind::KeyDown, 1},
                 {pause_ms, Kind::KeyUp, 1},
                 {pause_ms, Kind::ButtonUp, 0},
                 // the hold ends on the score clock, and its release is sent again
                 {1000 + shift, Kind::KeyUp, 1},
                 {2000 + shift, Kind::KeyDown, 2},
                 {2500 + shift, Kind::KeyUp, 2}},
                0.5);
}

TEST_F(PlayLoopTest, AnyKeyPauseIgnoresWhatTheLoopHoldsAndKeysHeldBefore) {
  // These are virtual-key codes, as hold_key takes them for the player's mouse buttons as well as
  // for keys.
  constexpr std::uint32_t kRightButton = 2, kQ = 81;
  // A key has to be seen up before it can pause. Q is down from 0 ms, before playback, and does
  // nothing until its release 500 ms into it; the new press at 700 ms then pauses. The left button
  // is down because the loop pressed it, so it is not taken for the player's.
  const struct {
    const char* name;
    std::vector<std::tuple<std::uint32_t, Nanos, Nanos>> player;
    bool pauses;
  } cases[] = {
      {"the left button the loop holds", {}, false},
      {"a right click while the loop holds left",
       {{kRightButton, kPlaybackStart + 300ms, kPlaybackStart + 350ms}},
       true},
      {"a key held since before playback", {{kQ, 0ms, kPlaybackStart + 500ms}}, false},
      {"that key pressed again",
       {{kQ, 0ms, kPlaybackStart + 500ms}, {kQ, kPlaybackStart + 700ms, kPlaybackStart + 750ms}},
       true},
      {"a hotkey", {{kF6, kPlaybackStart + 300ms, kPlaybackStart + 350ms}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualClock fresh_clock;
    FakeInput fresh_input{fresh_clock};
    RecordingSink fresh_sink{fresh_clock};
    fresh_input.hold_key(kF8, kPlayPressed, kPlayPressed + 50ms);
    fresh_input.hold_key(kF9, 5s, 6s);  // ends a pause
    for (const auto& [vk, from, to] : c.player) fresh_input.hold_key(vk, from, to);
    // A new control for each case: one that ends by the stop hotkey leaves stop_requested set,
    // which would carry over into the next.
    auto fresh_control = std::make_shared<PlayControl>();
    fresh_control->any_key_pause = true;
    fresh_control->running = true;
    const PerformanceEnd end = run_performance({fresh_sink,
                                                fresh_control,
                                                {note(0, 1.0, 1, {MouseButton::Left})},
                                                1.0,
                                                fresh_input,
                                                fresh_clock});
    const auto phases = fresh_sink.phases();
    EXPECT_EQ(std::find(phases.begin(), phases.end(), "paused") != phases.end(), c.pauses);
    // Playback without a pause ends at 1210 + 1000 = 2210 ms, long before F9 goes down at 5 s, so
    // the ending also tells whether the performance was paused.
    EXPECT_EQ(end.phase, c.pauses ? PerformancePhase::Stopped : PerformancePhase::Done);
    EXPECT_FALSE(fresh_input.anything_pressed());
  }
}

// The first tap lasts from 100 to 300 ms, within the loaded phase that ends at 450 ms, and must
// leave no trace. The second comes at 600 ms, before the play press at 1000 ms, so no note is
// played.
TEST_F(PlayLoopTest, StopHotkeyIsNotReadWhileLoadedButAtOnceWhileWaiting) {
  tap(kF9, 100ms, 200ms);
  tap(kF9, 600ms);
  const PerformanceEnd end = play({note(0, 0.1, 1)}, 0.1);
  EXPECT_EQ(end.phase, PerformancePhase::Stopped);
  EXPECT_EQ(end.message, "已停止");
  EXPECT_EQ(sink.phases(), (std::vector<std::string>{"loaded", "waiting", "stopped"}));
  // The hotkeys are polled every 30 ms while waiting, so a stop takes one interval at most.
  EXPECT_LE(sent_at("stopped") - 600ms, 30ms);
  EXPECT_TRUE(control->stop_requested);
}

TEST_F(PlayLoopTest, StopRequestDuringPlaybackEndsWithinThirtyMilliseconds) {
  Nanos requested{0};
  // The request is made from within the injection of the second key, at the start of a 2 s note.
  // The loop therefore has to look at the flag during a hold, not just between events.
  input.on_input([&](const InputRecord& r) {
    if (r.kind == Kind::KeyDown && r.code == 2) {
      requested = r.t;
      control->stop_requested = true;
    }
  });
  play({note(0, 0.2, 1), note(0.5, 2.0, 2), note(3.0, 0.2, 3)}, 3.2);
  EXPECT_LE(sent_at("stopped") - requested, 30ms);
  EXPECT_EQ(inputs().size(), 4u);  // the second key was released, the third never pressed
}

// A step is 50 thousandths and lands on a multiple of 50: one step faster from 1234 gives 1300,
// not 1284, and one slower then gives 1250. The first tap falls in the waiting phase, where the
// speed hotkeys work too.
TEST_F(PlayLoopTest, SpeedHotkeysStepFromWhereverTheSpeedIs) {
  control->speed = 1234;
  tap(kF7, 700ms);  // while waiting
  tap(kF6, kPlaybackStart + 100ms);
  play({note(0, 0.3, 1)}, 0.3);
  std::vector<std::string> speeds;
  for (const auto& e : sink.events())
    if (e.name == "harmonica-speed") speeds.push_back(e.payload.dump());
  EXPECT_EQ(speeds, (std::vector<std::string>{R"({"speed":1.3})", R"({"speed":1.25})"}));
  EXPECT_EQ(control->speed, 1250u);
}

TEST_F(PlayLoopTest, TheGameWindowIsBroughtBackBeforeTheNextEvent) {
  // Puts another window in front between the two notes, as if the player had switched away.
  input.on_input([&](const InputRecord& r) {
    if (r.kind == Kind::KeyUp && r.code == 1) input.set_foreground(7);
  });
  play({note(0, 0.1, 1), note(0.5, 0.1, 2)}, 0.6);
  // One request, for the window the performance began with; asking again while it is in front
  // would add entries to this list.
  EXPECT_EQ(input.focus_requests(), std::vector<platform::WindowId>{1});
  EXPECT_EQ(input.foreground_window(), 1u);
}

TEST_F(PlayLoopTest, NoKeyOrWindowIsReadJustBeforeAnInput) {
  input.log_state_reads();
  play({note(0, 0.1, 1), note(0.02, 0.1, 2, {MouseButton::Left}), note(0.06, 0.3, 3),
        note(0.5, 0.1, 4, {MouseButton::Right}), note(0.53, 0.1, 5)},
       0.7);
  const std::vector<InputRecord> records = input.records();
  // The five notes make 2, 3, 3, 3 and 3 inputs: a button pressed for a note, or released before
  // the next, adds one to the key's press and release.
  ASSERT_EQ(records.size(), 14u);
  // Before the first input the loop sets the game's window in front; that moment starts the clock.
  for (const auto& read : input.state_reads()) {
    // injections_before counts the inputs made before the read, so it is also the index of the
    // input that comes next. Reads before the first input are exempt, and after the last there is
    // no next one to delay.
    if (read.injections_before == 0 || read.injections_before >= records.size()) continue;
    const Nanos due = records[read.injections_before].t;
    // A read may take time on a real system, so the last 8 ms before an input are kept free of
    // them.
    EXPECT_LE(read.t, due - 8ms) << "read " << ms_of(due - read.t) << " ms before the input at "
                                 << ms_of(due - kPlaybackStart) << " ms";
  }
}

TEST_F(PlayLoopTest, NoStatusIsSentJustBeforeAnInput) {
  // A passage of back-to-back button changes across the progress status due 250 ms in: the
  // status waits for a pause, where the next input is at least 4 ms away.
  std::vector<std::pair<Nanos, std::size_t>> statuses;  // when, and the inputs made by then
  // Notes the moment of each event and ignores its content, since the test is about when a status
  // is sent.
  struct CountingSink : EventSink {
    std::function<void()> on_emit;
    void emit(const std::string&, const Json&) override { on_emit(); }
  } counting;
  // The number of inputs made so far doubles as the index of the next one, which the check below
  // uses to find how far away it was.
  counting.on_emit = [&] { statuses.emplace_back(clock.now(), input.records().size()); };
  control->running = true;
  run_performance(
      {counting,
       control,
       {note(0, 0.1, 1), note(0.2, 0.02, 2, {MouseButton::Left}),
        note(0.225, 0.02, 3, {MouseButton::Right}), note(0.25, 0.02, 4, {MouseButton::Middle}),
        note(0.275, 0.02, 5, {MouseButton::Left}), note(0.3, 0.02, 6)},
       0.4,
       input,
       clock});
  const std::vector<InputRecord> records = input.records();
  // The six notes make 2, 3, 4, 4, 4 and 3 inputs; going from one button to another takes a
  // release and a press.
  ASSERT_EQ(records.size(), 20u);
  int checked = 0;
  for (const auto& [t, made] : statuses) {
    if (made == 0 || made >= records.size()) continue;
    ++checked;
    EXPECT_GE(records[made].t - t, 4ms) << "status " << ms_of(t - kPlaybackStart) << " ms";
  }
  // The loop above skips statuses outside the passage, so without this it could pass having
  // compared nothing.
  EXPECT_GE(checked, 1);
}

TEST_F(PlayLoopTest, EveryEndingReleasesEverythingItHeldAndThePromptWakeups) {
  const std::vector<PerformanceEvent> events = {
      note(0, 1.0, 1, {MouseButton::Left, MouseButton::Middle}),
      note(1.5, 1.0, 2, {MouseButton::Right}), note(3.0, 0.5, 3)};
  enum class Trigger { None, StopCommand, StopHotkey, KeyRefused, ButtonRefused, PauseThenStop };
  const struct {
    Trigger trigger;
    PerformancePhase phase;
    const char* message;
  } cases[] = {
      {Trigger::None, PerformancePhase::Done, "演奏结束"},
      {Trigger::StopCommand, PerformancePhase::Stopped, "已停止"},
      {Trigger::StopHotkey, PerformancePhase::Stopped, "已停止"},
      {Trigger::KeyRefused, PerformancePhase::Error,
       "SendInput 发键失败，可尝试用管理员运行桌面端"},
      {Trigger::ButtonRefused, PerformancePhase::Error,
       "SendInput 鼠标失败，可尝试用管理员运行桌面端"},
      {Trigger::PauseThenStop, PerformancePhase::Stopped, "已停止"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.trigger));
    VirtualClock fresh_clock;
    FakeInput fresh_input{fresh_clock};
    RecordingSink fresh_sink{fresh_clock};
    auto fresh_control = std::make_shared<PlayControl>();
    fresh_input.hold_key(kF8, kPlayPressed, kPlayPressed + 50ms);
    switch (c.trigger) {
      case Trigger::None:
      case Trigger::StopCommand:  // below, with the wake-up hold seen at each input
        break;
      case Trigger::StopHotkey:
        // The second event starts at 1500 ms, so the stop comes while its right button and key are
        // down.
        fresh_input.hold_key(kF9, kPlaybackStart + 1700ms, kPlaybackStart + 1750ms);
        break;
      case Trigger::KeyRefused:
        fresh_input.refuse_injection(7);  // the key of the second event, under the right button
        break;
      case Trigger::ButtonRefused:
        fresh_input.refuse_injection(5);  // the right button of the second event
        break;
      case Trigger::PauseThenStop:
        // The pause lets go of the second note; F9 then ends the performance from within the
        // pause, where nothing should be held any more.
        fresh_input.hold_key(kF8, kPlaybackStart + 1700ms, kPlaybackStart + 1750ms);
        fresh_input.hold_key(kF9, kPlaybackStart + 2500ms, kPlaybackStart + 2550ms);
        break;
    }
    int holds_while_playing = 0;
    fresh_input.on_input([&](const InputRecord& r) {
      // Sampled at each input to show that the clock is asked once for prompt wake-ups while
      // playing. The count must be back at 0 after the run, on the error paths too, or the request
      // would outlive the performance.
      holds_while_playing = fresh_clock.prompt_wakeup_holds();
      // Set on the second event's key, so the stop command finds a key and a button held.
      if (c.trigger == Trigger::StopCommand && r.kind == Kind::KeyDown && r.code == 2)
        fresh_control->stop_requested = true;
    });
    fresh_control->running = true;
    const PerformanceEnd end =
        run_performance({fresh_sink, fresh_control, events, 3.5, fresh_input, fresh_clock});
    EXPECT_EQ(holds_while_playing, 1);
    EXPECT_EQ(fresh_clock.prompt_wakeup_holds(), 0);
    EXPECT_EQ(end.phase, c.phase);
    EXPECT_EQ(end.message, c.message);
    // The last status sent must agree with the returned end, as listeners see one and the caller
    // the other.
    EXPECT_EQ(fresh_sink.statuses().back()["phase"], phase_name(c.phase));
    EXPECT_EQ(fresh_sink.statuses().back()["message"], c.message);
    EXPECT_FALSE(fresh_input.anything_pressed());
    EXPECT_FALSE(fresh_control->running);
  }
}

// The last argument is the index of an earlier input in the same plan, from which this one must
// keep the minimum gap; -1 means it depends on none.
harmonica::TimedInput timed(double t, harmonica::TimedInput::Kind kind, int code, int after = -1) {
  return {t, kind, static_cast<std::uint8_t>(code), after};
}

TEST_F(PlayLoopTest, FrameRuleInputsGoOutAtTheirTimesAndKeepTheirGapWhenFaster) {
  using enum harmonica::TimedInput::Kind;
  // The plan does not release the left button. The loop does so when playback ends at 200 ms of
  // the score, which is the extra last input in both lists below.
  const std::vector<harmonica::TimedInput> plan = {
      timed(0, KeyDown, 1),       timed(0, KeyDown, 2),    timed(0.05, ButtonDown, 0),
      timed(0.07, KeyDown, 3, 2), timed(0.1, KeyUp, 1, 0), timed(0.1, KeyUp, 2, 1),
      timed(0.2, KeyUp, 3, 3)};
  // At double speed the button goes down at 50 / 2 = 25 ms. The third key would follow at 70 / 2 =
  // 35, but has to stay 20 ms behind the button and so moves to 45. Its release at 200 / 2 = 100
  // is well past 45 + 20 and does not move.
  const struct {
    std::uint32_t speed;
    std::vector<Input> inputs;
  } cases[] = {
      {1000,
       {{0, Kind::KeyDown, 1},
        {0, Kind::KeyDown, 2},
        {50, Kind::ButtonDown, 0},
        {70, Kind::KeyDown, 3},
        {100, Kind::KeyUp, 1},
        {100, Kind::KeyUp, 2},
        {200, Kind::KeyUp, 3},
        {200, Kind::ButtonUp, 0}}},
      // Twice as fast as planned: the press keeps its 20 ms after the button, and its release
      // stays on the score's clock as it is already more than 20 ms after the press.
      {2000,
       {{0, Kind::KeyDown, 1},
        {0, Kind::KeyDown, 2},
        {25, Kind::ButtonDown, 0},
        {45, Kind::KeyDown, 3},
        {50, Kind::KeyUp, 1},
        {50, Kind::KeyUp, 2},
        {100, Kind::KeyUp, 3},
        {100, Kind::ButtonUp, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    VirtualClock fresh_clock;
    FakeInput fresh_input{fresh_clock};
    RecordingSink fresh_sink{fresh_clock};
    fresh_input.hold_key(kF8, kPlayPressed, kPlayPressed + 50ms);
    auto fresh_control = std::make_shared<PlayControl>();
    // Raised from the default of 1500, so that the doubled speed lies within the bounds.
    fresh_control->max_speed = 2000;
    fresh_control->speed = c.speed;
    fresh_control->running = true;
    // The event list is empty because the timed plan takes its place; the 20 ms at the end are the
    // gap its inputs must keep.
    const PerformanceEnd end = run_performance(
        {fresh_sink, fresh_control, {}, 0.2, fresh_input, fresh_clock, true, nullptr, plan, 20ms});
    EXPECT_EQ(end.phase, PerformancePhase::Done);
    std::vector<Input> got;
    for (const InputRecord& r : fresh_input.records())
      got.emplace_back(ms_of(r.t - kPlaybackStart), r.kind, r.code);
    expect_inputs(got, c.inputs);
    EXPECT_FALSE(fresh_input.anything_pressed());
  }
}

TEST_F(PlayLoopTest, AResumeUnderTheFrameRulePressesTheHeldButtonsAgainAFrameAhead) {
  using enum harmonica::TimedInput::Kind;
  tap(kF8, kPlaybackStart + 500ms);  // pause while the left button is held
  tap(kF8, 4000ms);                  // resume
  control->running = true;
  run_performance({sink,
                   control,
                   {},
                   1.2,
                   input,
                   clock,
                   true,
                   nullptr,
                   {timed(0, ButtonDown, 0), timed(0.05, KeyDown, 1, 0), timed(0.1, KeyUp, 1, 1),
                    timed(1.0, KeyDown, 2), timed(1.2, KeyUp, 2, 3)},
                   20ms});
  EXPECT_FALSE(input.anything_pressed());
  const std::vector<Input> got = inputs();
  // Button, key and key release come before the pause, then its button release, the button pressed
  // again, the second key's press and release, and the button's release at the end.
  ASSERT_EQ(got.size(), 8u);
  EXPECT_EQ(std::get<1>(got[3]), Kind::ButtonUp);  // the pause
  EXPECT_EQ(std::get<1>(got[4]), Kind::ButtonDown);
  EXPECT_EQ(std::get<2>(got[4]), 0);
  EXPECT_EQ(std::get<1>(got[5]), Kind::KeyDown);
  EXPECT_GE(std::get<0>(got[5]) - std::get<0>(got[4]), 20.0);
  const Nanos resumed_at = sent_at("playing", sent_at("paused"));
  // The button is pressed 20 ms before "playing" is sent, so when the score's clock moves again
  // the button has already been down for the whole gap, and a key due at once needs no delay.
  EXPECT_NEAR(std::get<0>(got[4]), ms_of(resumed_at - kPlaybackStart) - 20, 0.01);
}

// The last argument turns off the wait for the play hotkey, so playback begins at 450 ms, when the
// loaded phase ends. The press planned by SetUp at 1000 ms has no part in it, as this piece of 100
// ms is over by then.
TEST_F(PlayLoopTest, RehearsalStartsRightAfterTheLoadedPhase) {
  control->running = true;
  run_performance({sink, control, {note(0, 0.1, 1)}, 0.1, input, clock, false});
  EXPECT_EQ(sink.phases(), (std::vector<std::string>{"loaded", "playing", "done"}));
  EXPECT_EQ(sent_at("playing"), 450ms);
}

}  // namespace
}  // namespace korrin::ingame
