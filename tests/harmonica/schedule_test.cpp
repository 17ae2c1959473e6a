/*
 * Checks the way from extracted notes to timed key presses. build_schedule merges notes that start
 * close together, transposes and folds pitches, finds slot and mouse buttons in the key map, and
 * can cut the result to a time range. hold_time then tells how long an event stays pressed, given
 * the event after it. The tests share one constant key map.
 */
#include "harmonica/schedule.h"

#include <gtest/gtest.h>

#include <cmath>

#include "harmonica_ingame/key_map.h"

namespace korrin::harmonica {
namespace {

using enum MouseButton;

const HarmonicaKeyMap& key_map() {
  // Built on first use and kept for the whole run, so a binding returned by find stays usable in
  // every test.
  static const HarmonicaKeyMap map = ingame::build_key_map();
  return map;
}

ExtractedNote note(double start, double end, int pitch, int velocity = 90) {
  return {start, end, static_cast<std::uint8_t>(pitch), static_cast<std::uint8_t>(velocity)};
}

TEST(KeyMap, CoversTheRangeWithTheCheapestRow) {
  const auto& map = key_map();
  ASSERT_EQ(map.pitches.size(), 38u);
  EXPECT_EQ(map.pitches.front(), 60);
  EXPECT_EQ(map.pitches.back(), 97);
  EXPECT_EQ(map.find(59), nullptr);
  EXPECT_EQ(map.find(98), nullptr);
  // Where rows meet, fewer buttons win: 84 is still slot 8 with nothing held and 85 slot 8 with
  // Middle, and Right is first needed at 86.
  const std::tuple<int, int, std::vector<MouseButton>> cases[] = {{72, 1, {}},
                                                                  {84, 8, {}},
                                                                  {77, 4, {}},
                                                                  {60, 1, {Left}},
                                                                  {71, 7, {Left}},
                                                                  {61, 1, {Left, Middle}},
                                                                  {73, 1, {Middle}},
                                                                  {85, 8, {Middle}},
                                                                  {86, 2, {Right}},
                                                                  {96, 8, {Right}},
                                                                  {87, 2, {Right, Middle}},
                                                                  {97, 8, {Right, Middle}}};
  for (const auto& [pitch, slot, buttons] : cases) {
    const KeyBinding* b = map.find(pitch);
    ASSERT_NE(b, nullptr) << pitch;
    EXPECT_EQ(*b, (KeyBinding{static_cast<NoteSlot>(slot), buttons})) << pitch;
  }
}

TEST(Schedule, ChordClusterPlaysItsBestNoteAtTheClusterStart) {
  auto s = build_schedule({note(0.0, 1.0, 60), note(0.01, 1.0, 64), note(0.5, 0.625, 67, 10),
                           note(0.5078125, 0.6328125, 67, 10), note(0.515625, 0.5625, 67, 50)},
                          {}, key_map());
  ASSERT_TRUE(s.ok()) << s.error();
  ASSERT_EQ(s->events.size(), 2u);
  // The 64 lasts from 0.01 to 1.0. It keeps its 0.99 s but moves to the cluster start, so the
  // total is 0.99 and not 1.0.
  EXPECT_EQ(s->events[0], (PerformanceEvent{{Left}, 0.0, 0.99, 3}));  // 64 = E4
  // Equal pitches: the longest note represents the cluster, which starts at its first note.
  EXPECT_DOUBLE_EQ(s->events[1].start, 0.5);
  // Velocity does not decide here: the third note is the loudest but lasts only 0.046875 s.
  EXPECT_DOUBLE_EQ(s->events[1].duration, 0.125);
  EXPECT_DOUBLE_EQ(s->total, 0.99);
}

TEST(Schedule, TransposeClampsAndFoldFindsThePlayablePitch) {
  struct Case {
    int pitch;
    std::optional<std::int32_t> transpose;
    bool fold;
    std::optional<int> played;  // none: no event
  };
  // Transposition stops at 24 semitones either way: 60 with 30 plays 84, not 90, and 72 with -25
  // becomes 48 and folds to 60, where 47 would fold to 71. Very low pitches are raised to 12
  // before folding, so 5 plays 60 although fold_to_range(5) would give 65.
  const Case cases[] = {{50, {}, true, 62},  {50, {}, false, {}}, {110, {}, true, 86},
                        {5, {}, true, 60},   {11, {}, true, 60},  {12, {}, true, 60},
                        {60, 30, true, 84},  {60, -30, true, 60}, {127, 12, true, 91},
                        {72, -13, true, 71}, {72, -25, true, 60}, {97, 0, false, 97}};
  for (const auto& c : cases) {
    PerformanceOptions o;
    o.transpose = c.transpose;
    o.octave_fold = c.fold;
    auto s = build_schedule({note(0, 1, c.pitch)}, o, key_map());
    if (!c.played) {
      EXPECT_EQ(s.error(), "曲谱没有可演奏的音符") << c.pitch;
      continue;
    }
    ASSERT_TRUE(s.ok()) << c.pitch;
    EXPECT_EQ(s->events[0].slot, key_map().find(*c.played)->slot) << c.pitch;
    EXPECT_EQ(s->events[0].buttons, key_map().find(*c.played)->buttons) << c.pitch;
  }
}

TEST(Schedule, RangeCutKeepsEventsInsideAndShiftsThem) {
  std::vector<ExtractedNote> notes;
  for (int i = 0; i < 10; ++i) notes.push_back(note(i, i + 0.5, 72));
  notes.push_back(note(20, 21, 72));  // total 21 s, silence from 10 to 20
  const auto cut = [&](std::optional<double> a, std::optional<double> b) {
    PerformanceOptions o;
    o.range_start = a;
    o.range_end = b;
    return build_schedule(notes, o, key_map());
  };
  auto inside = cut(2.5, 5);
  ASSERT_TRUE(inside.ok());
  // Only the events at 3 and 4 lie inside 2.5 to 5; the one at 2 ends right at 2.5 and is left
  // out. The start at 3 becomes 0.5, and the total is the length of the range.
  ASSERT_EQ(inside->events.size(), 2u);
  EXPECT_DOUBLE_EQ(inside->events[0].start, 0.5);
  EXPECT_DOUBLE_EQ(inside->total, 2.5);

  auto from_negative = cut(-3, 4);
  ASSERT_EQ(from_negative->events.size(), 4u);
  EXPECT_DOUBLE_EQ(from_negative->events[1].start, 1.0);
  EXPECT_DOUBLE_EQ(from_negative->total, 4.0);

  // A range that is reversed, starts at or after the 21 s total, lacks one end or is not finite is
  // ignored, and the whole score is played.
  const std::pair<std::optional<double>, std::optional<double>> uncut[] = {
      {10, 5}, {21, 30}, {30, 40}, {2, std::nullopt}, {std::nullopt, 3}, {NAN, 4}, {1, INFINITY}};
  for (auto [a, b] : uncut) {
    auto s = cut(a, b);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s->events.size(), 11u);
    EXPECT_DOUBLE_EQ(s->total, 21.0);
  }
  EXPECT_EQ(cut(12, 18).error(), "所选区间没有可演奏的音符");
  EXPECT_EQ(build_schedule({}, {}, key_map()).error(), "曲谱没有可演奏的音符");
}

TEST(Schedule, HoldTimesFollowTheGapToTheNextEvent) {
  const auto hold_of = [](double duration, std::optional<double> gap) {
    std::vector<PerformanceEvent> events = {{{}, 0.0, duration, 1}};
    if (gap) events.push_back({{}, *gap, 1.0, 2});
    return hold_time(events, 0);
  };
  // Without a following event the hold matches preview_envelope, but is at least 0.022. A
  // following event cuts it to 10 ms before its start, so a gap of 0.3 gives 0.29. Gaps of 5 and
  // 10 ms leave no room for that and give 0.012, and a gap of 0 gives 0.022.
  const std::tuple<double, std::optional<double>, double> cases[] = {
      {2.0, {}, 1.44},   {5.0, {}, 3.6},      {1.3, {}, 0.85},    {0.0, {}, 0.022},
      {1.0, 0.0, 0.022}, {1.0, 0.005, 0.012}, {1.0, 0.01, 0.012}, {1.0, 0.019, 0.009},
      {0.1, 0.5, 0.1},   {0.01, 0.5, 0.022},  {1.0, 0.3, 0.29},   {20.0, {}, 18.6}};
  for (auto [duration, gap, hold] : cases)
    EXPECT_NEAR(hold_of(duration, gap), hold, 1e-9) << duration << " " << gap.value_or(-1);
}

}  // namespace
}  // namespace korrin::harmonica
