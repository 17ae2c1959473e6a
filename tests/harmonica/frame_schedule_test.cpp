/*
 * Checks the schedule that spaces key and button inputs so that the game's frames catch each
 * planned note, and the predictions made from it. Extracted notes go through
 * build_frame_schedule(), which returns timed inputs, the notes it planned and the notes it
 * dropped with their reason. Small cases compare the inputs one by one. Random scores are played
 * back through hear(), so the frame model judges the schedule separately from the code that built
 * it. The last tests cover plan_performance(), which picks between this schedule and the plain
 * one, and the losses predicted for the plain one.
 */
#include "harmonica/frame_schedule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "harmonica/performance_plan.h"
#include "harmonica_ingame/key_map.h"

namespace korrin::harmonica {
namespace {

using enum MouseButton;
using Kind = TimedInput::Kind;

const HarmonicaKeyMap& key_map() {
  // Built on the first call and shared by the tests, which get it by const reference.
  static const HarmonicaKeyMap map = ingame::build_key_map();
  return map;
}

// Takes a length, while ExtractedNote stores an end: note(1.0, 0.5, 60) ends at 1.5.
ExtractedNote note(double start, double length, int pitch) {
  return {start, start + length, static_cast<std::uint8_t>(pitch), 90};
}

FrameSchedule plan(const std::vector<ExtractedNote>& notes, double rate = 60, double speed = 1,
                   PerformanceOptions options = {}) {
  auto s = build_frame_schedule(notes, options, key_map(), rate, speed);
  EXPECT_TRUE(s.ok()) << s.error();
  // A failed build is already reported above; the empty schedule avoids reading a value that is
  // not there.
  return s.ok() ? *s : FrameSchedule{};
}

// An input as (time, kind, slot or button).
using Input = std::tuple<double, Kind, int>;

void expect_inputs(const FrameSchedule& s, const std::vector<Input>& want) {
  // Sizes are compared first so that the loop indexes both lists within bounds.
  ASSERT_EQ(s.inputs.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(s.inputs[i].t, std::get<0>(want[i]), 1e-9) << "input " << i;
    EXPECT_EQ(s.inputs[i].kind, std::get<1>(want[i])) << "input " << i;
    EXPECT_EQ(s.inputs[i].code, std::get<2>(want[i])) << "input " << i;
  }
}

// The spacing expected at plan()'s default of 60 frames per second and speed 1. Other rates have
// to use the schedule's own gap.
const double kGap = 1.0 / 60 + kFrameMargin;

TEST(FrameSchedule, AChordAcrossRegistersPlaysTheMelodyOnTimeAndTheRestAFrameLater) {
  // D5 on slot 2 without buttons is the melody; C4 on slot 1 needs the left button.
  const FrameSchedule s = plan({note(1.0, 0.5, 60), note(1.0, 0.5, 74)});
  expect_inputs(s, {{1.0, Kind::KeyDown, 2},
                    {1.0, Kind::ButtonDown, 0},  // right after the melody's press
                    {1.0 + kGap, Kind::KeyDown, 1},
                    {1.5, Kind::KeyUp, 2},
                    {1.5 + kGap, Kind::KeyUp, 1}});
  EXPECT_EQ(s.inputs[2].after, 1) << "the press keeps its frame after the button";
  // Input 3 releases slot 2 and refers to input 0, its own press, so that the key stays down for a
  // frame.
  EXPECT_EQ(s.inputs[3].after, 0);
  ASSERT_EQ(s.notes.size(), 2u);
  EXPECT_TRUE(s.notes[0].melody);
  EXPECT_DOUBLE_EQ(s.notes[1].time, 1.0);
  EXPECT_TRUE(s.dropped.empty());
}

TEST(FrameSchedule, ARegisterChangeGoesOutAFrameAheadOfItsNote) {
  // The three pitches share slot 1 and differ in their buttons: none for 72, left for 60, middle
  // for 73.
  const FrameSchedule s = plan({note(0, 0.2, 72), note(0.5, 0.2, 60), note(1.0, 0.2, 73)});
  expect_inputs(s, {{0, Kind::KeyDown, 1},
                    {0.2, Kind::KeyUp, 1},
                    {0.5 - kGap, Kind::ButtonDown, 0},
                    {0.5, Kind::KeyDown, 1},
                    {0.7, Kind::KeyUp, 1},
                    // left released first, then middle pressed, as the loop changes buttons
                    {1.0 - kGap, Kind::ButtonUp, 0},
                    {1.0 - kGap, Kind::ButtonDown, 1},
                    {1.0, Kind::KeyDown, 1},
                    {1.2, Kind::KeyUp, 1}});
}

// Where a press has to wait, the note keeps its length and its release moves too: the repeat due
// at 30 ms is pressed at 2 * kGap, a little over 33 ms, and released 0.1 s after that. In the last
// case the button still changes one gap before the written start, while the first note's key is
// down.
TEST(FrameSchedule, KeysAreHeldAFrameAndReleasedAFrameBeforeTheyStrikeAgain) {
  const struct {
    const char* name;
    std::vector<ExtractedNote> notes;
    std::vector<Input> inputs;
  } cases[] = {
      {"a note shorter than a frame",
       {note(0, 0.005, 72)},
       {{0, Kind::KeyDown, 1}, {kGap, Kind::KeyUp, 1}}},
      {"a repeat 30 ms later waits for its release frame",
       {note(0, 0.1, 72), note(0.03, 0.1, 72)},
       {{0, Kind::KeyDown, 1},
        {kGap, Kind::KeyUp, 1},
        {2 * kGap, Kind::KeyDown, 1},
        {2 * kGap + 0.1, Kind::KeyUp, 1}}},
      {"a repeat of a key in another register",
       {note(0, 0.1, 72), note(0.03, 0.1, 60)},
       {{0, Kind::KeyDown, 1},
        {0.03 - kGap, Kind::ButtonDown, 0},
        {kGap, Kind::KeyUp, 1},
        {2 * kGap, Kind::KeyDown, 1},
        {2 * kGap + 0.1, Kind::KeyUp, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_inputs(plan(c.notes), c.inputs);
  }
}

TEST(FrameSchedule, NotesThatCannotComeInTimeAreDroppedWithTheirReason) {
  // One key struck every 20 ms needs 2 frames a note: it falls behind until a note would be more
  // than two frames late, and that one is dropped.
  std::vector<ExtractedNote> repeats;
  // Leaving the margin aside, a note takes 33 ms and the next is due after 20 ms. Note 1 is 13 ms
  // late and note 2 is 27 ms late; note 3 would be 40 ms late, over the limit of 33 ms.
  for (int i = 0; i < 12; ++i) repeats.push_back(note(i * 0.02, 0.015, 72));
  const FrameSchedule same_key = plan(repeats);
  ASSERT_FALSE(same_key.dropped.empty());
  for (const DroppedNote& d : same_key.dropped) EXPECT_EQ(d.reason, LossReason::Repeat);
  // A note is either planned or dropped, so none disappears without a reason.
  EXPECT_EQ(same_key.notes.size() + same_key.dropped.size(), repeats.size());
  for (const PlannedNote& n : same_key.notes) EXPECT_LE(n.press - n.time, 2 * kGap + 1e-12);

  // A chord over four registers, the melody's held already: the fourth register would come three
  // frames late. C7 needs the right button, E5 none, Ds5 the middle one and F4 the left one.
  const FrameSchedule chord = plan(
      {note(0, 0.1, 96), note(1, 0.5, 96), note(1, 0.5, 76), note(1, 0.5, 75), note(1, 0.5, 65)});
  ASSERT_EQ(chord.dropped.size(), 1u);
  EXPECT_EQ(chord.dropped[0].reason, LossReason::Register);
  EXPECT_EQ(chord.dropped[0].pitch, 65);  // the register of the lowest notes comes last

  // A dropped note counts as one whole lost note, and the planned ones add nothing to the loss.
  const Prediction p = predict(same_key, 60, 1);
  EXPECT_EQ(p.notes, repeats.size());
  EXPECT_DOUBLE_EQ(p.lost, static_cast<double>(same_key.dropped.size()));
  EXPECT_DOUBLE_EQ(p.lost_by_reason[static_cast<std::size_t>(LossReason::Repeat)], p.lost);
}

// Dense random music over every register: chords, runs and repeats.
std::vector<ExtractedNote> random_score(unsigned seed, int count) {
  // The seed fixes the generator's numbers, but the standard leaves the distributions to the
  // library, so the scores can differ between platforms.
  std::mt19937 random(seed);
  std::vector<ExtractedNote> notes;
  double t = 0;
  for (int i = 0; i < count; ++i) {
    t += std::uniform_real_distribution<double>(0, 0.06)(random);
    const int chord = std::uniform_int_distribution<int>(1, 4)(random);
    // Chord notes start 4 ms apart, up to 12 ms after the first. The next chord may start sooner
    // than that, so the list is not sorted by start, and a pitch can occur twice in a chord.
    for (int k = 0; k < chord; ++k)
      notes.push_back(note(t + 0.004 * k,
                           std::uniform_real_distribution<double>(0.002, 0.4)(random),
                           std::uniform_int_distribution<int>(48, 100)(random)));
  }
  return notes;
}

TEST(FrameSchedule, EveryPlannedNoteIsHeardAndEveryInputKeepsItsGap) {
  for (const double rate : {30.0, 60.0, 144.0}) {
    for (const double speed : {0.5, 1.0, 1.5}) {
      SCOPED_TRACE(testing::Message() << rate << " fps, speed " << speed);
      // The seed is rate times speed, so the score changes with most pairs; 30 fps at speed 1 and
      // 60 fps at speed 0.5 both give seed 30.
      const FrameSchedule s =
          plan(random_score(static_cast<unsigned>(rate * speed), 400), rate, speed);
      EXPECT_GT(s.notes.size(), 200u) << "enough notes to say something";
      const std::vector<Hearing> heard = hear(frame_timeline(s, speed), rate);
      for (std::size_t i = 0; i < heard.size(); ++i)
        ASSERT_DOUBLE_EQ(heard[i].heard, 1) << "note " << i << " at " << s.notes[i].press;
      for (std::size_t i = 0; i < s.inputs.size(); ++i) {
        ASSERT_TRUE(i == 0 || s.inputs[i].t >= s.inputs[i - 1].t);
        // A negative value means the input waits for no other. Otherwise it names an earlier
        // input, so one forward pass can meet the waits.
        if (s.inputs[i].after < 0) continue;
        ASSERT_LT(s.inputs[i].after, static_cast<std::int32_t>(i));
        ASSERT_GE(s.inputs[i].t - s.inputs[static_cast<std::size_t>(s.inputs[i].after)].t,
                  s.gap - 1e-9)
            << "input " << i;
      }
    }
  }
}

TEST(FrameSchedule, TheCutAndTheOptionsApplyAsWithoutTheFrameRule) {
  PerformanceOptions options;
  options.transpose = 12;
  options.range_start = 1.0;
  options.range_end = 2.0;
  // The range keeps just the middle note. Times count from the range start, so 1.5 s becomes 0.5
  // s, and the total is the range's length, not the note's end.
  const FrameSchedule s =
      plan({note(0.5, 0.2, 60), note(1.5, 0.2, 60), note(2.5, 0.2, 60)}, 60, 1, options);
  ASSERT_EQ(s.notes.size(), 1u);
  EXPECT_EQ(s.notes[0].pitch, 72);
  EXPECT_DOUBLE_EQ(s.notes[0].press, 0.5);
  EXPECT_DOUBLE_EQ(s.offset, 1.0);
  EXPECT_DOUBLE_EQ(s.total, 1.0);

  // This range falls between the notes, at 0.5 to 0.7 s and 1.5 to 1.7 s, and has its own message.
  options.range_start = 0.8;
  options.range_end = 0.9;
  EXPECT_EQ(
      build_frame_schedule({note(0.5, 0.2, 60), note(1.5, 0.2, 60)}, options, key_map(), 60, 1)
          .error(),
      "所选区间没有可演奏的音符");
  // Reset first, or the range and transposition set above would still apply. Without folding,
  // pitch 40 is not moved into the playable range.
  options = {};
  options.octave_fold = false;
  EXPECT_EQ(build_frame_schedule({note(0, 0.2, 40)}, options, key_map(), 60, 1).error(),
            "曲谱没有可演奏的音符");
}

TEST(PerformancePlan, FrameRateZeroIsTheScheduleWithoutTheRuleAndBadRatesFail) {
  const std::vector<ExtractedNote> notes = {note(0, 0.5, 72), note(0.005, 0.5, 60),
                                            note(0.6, 0.3, 88)};
  PerformanceOptions options;
  options.frame_rate = 0;
  auto without = plan_performance(notes, options, key_map(), 1.5);
  ASSERT_TRUE(without.ok());
  EXPECT_FALSE(without->frames);
  EXPECT_EQ(without->events.events, build_schedule(notes, options, key_map())->events);

  // An unset rate differs from 0: unset takes the game's own rate, while 0 turns the frame rule
  // off.
  options.frame_rate.reset();
  auto with = plan_performance(notes, options, key_map(), 1.0);
  ASSERT_TRUE(with.ok());
  ASSERT_TRUE(with->frames);
  EXPECT_EQ(with->frame_rate, 60) << "the game's rate from its data";

  // Zero is accepted though 0.5 is not, so the lower limit has an exception. NaN compares false
  // with any number, so a plain test for too low or too high would let it pass.
  for (const double bad : {-1.0, 0.5, 1001.0, std::nan("")}) {
    options.frame_rate = bad;
    EXPECT_EQ(plan_performance(notes, options, key_map(), 1.0).error(), "游戏帧率无效") << bad;
  }
}

TEST(Prediction, WithoutTheFrameRuleDenseEventsLoseTheirShortHolds) {
  // Events 5 ms apart are held 12 ms each by the loop: shorter than a frame at 60 fps.
  Schedule s;
  // Slots 1 and 2 take turns, so neighbouring events use different keys. A hold of 12 ms covers
  // 0.72 of a 16.7 ms frame.
  for (int i = 0; i < 10; ++i)
    s.events.push_back({{}, i * 0.005, 0.1, static_cast<NoteSlot>(1 + i % 2)});
  const Prediction p = predict(s, key_map(), 60, 1);
  EXPECT_EQ(p.notes, 10u);
  EXPECT_GT(p.lost, 0);
  EXPECT_GT(p.lost_by_reason[static_cast<std::size_t>(LossReason::Short)], 0);
  ASSERT_FALSE(p.lost_notes.empty());
  EXPECT_EQ(p.lost_notes.front().pitch, 72);
  // Slow enough, nothing is lost.
  Schedule slow;
  // The same button throughout means no register change between notes, and the holds span many
  // frames.
  for (int i = 0; i < 10; ++i) slow.events.push_back({{Left}, i * 0.5, 0.3, 1});
  EXPECT_DOUBLE_EQ(predict(slow, key_map(), 60, 1).lost, 0);
}

}  // namespace
}  // namespace korrin::harmonica
