/*
 * Checks hear(), which gives for a stroke the share that is heard and splits the rest by loss
 * reason, and loop_timeline(), which turns performance events into strokes and button changes. The
 * cases feed hand-made timelines to hear() at 60 frames per second, where a frame lasts 16.7 ms. A
 * share is a time divided by the frame: 10 ms held gives 0.6.
 */
#include "harmonica/frame_model.h"

#include <gtest/gtest.h>

namespace korrin::harmonica {
namespace {

constexpr ButtonSet kNone = 0, kLeft = 1;
constexpr double kFrame = 1.0 / 60;

TEST(FrameModel, EachRuleOfTheGamesFrame) {
  // The last stroke of each case is the one looked at, at 60 frames per second.
  const struct {
    const char* name;
    // Strokes are {press, release, key, buttons the note needs}; button changes are {time, set
    // held from then on}. A repeat 5 ms after the release is heard 0.005 / kFrame = 0.3, and the
    // other 0.7 goes to the repeat reason.
    InputTimeline inputs;
    double heard;
    std::array<double, kLossReasons> lost;  // short, repeat, register
  } cases[] = {
      {"held over a whole frame", {{{0, 0.02, 1, kNone}}, {}}, 1, {0, 0, 0}},
      {"pressed and released inside one frame", {{{0, 0.01, 1, kNone}}, {}}, 0.6, {0.4, 0, 0}},
      {"released at once", {{{0, 0, 1, kNone}}, {}}, 0, {1, 0, 0}},
      {"a repeat after a frame with the key up",
       {{{0, 0.02, 1, kNone}, {0.04, 0.06, 1, kNone}}, {}},
       1,
       {0, 0, 0}},
      {"a repeat 5 ms after the release",
       {{{0, 0.02, 1, kNone}, {0.025, 0.05, 1, kNone}}, {}},
       0.3,
       {0, 0.7, 0}},
      {"another key right after the release",
       {{{0, 0.02, 1, kNone}, {0.02, 0.05, 2, kNone}}, {}},
       1,
       {0, 0, 0}},
      {"the register in place a frame before",
       {{{0.02, 0.05, 1, kLeft}}, {{0, kLeft}}},
       1,
       {0, 0, 0}},
      {"the register changed 10 ms before",
       {{{0.02, 0.05, 1, kLeft}}, {{0.01, kLeft}}},
       0.6,
       {0, 0, 0.4}},
      {"the register changed with the note",
       {{{0.02, 0.05, 1, kLeft}}, {{0.02, kLeft}}},
       0,
       {0, 0, 1}},
      {"a register released a frame ahead",
       {{{0.05, 0.1, 1, kNone}}, {{0, kLeft}, {0.03, kNone}}},
       1,
       {0, 0, 0}},
      {"short and too early for the register: the short part counts first",
       {{{0.02, 0.03, 1, kLeft}}, {{0.01, kLeft}}},
       1 - 0.4 - 0.4,
       {(kFrame - 0.01) / kFrame, 0, 0.4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Hearing> h = hear(c.inputs, 60);
    // Checked first because h.back() needs a stroke to look at.
    ASSERT_EQ(h.size(), c.inputs.strokes.size());
    EXPECT_NEAR(h.back().heard, c.heard, 1e-9);
    for (std::size_t r = 0; r < kLossReasons; ++r) EXPECT_NEAR(h.back().lost[r], c.lost[r], 1e-9);
  }
}

TEST(FrameModel, AChordAcrossRegistersAtOneInstantLosesOneRegister) {
  // Left held since 0; at 0.05 s a note on left and, with the buttons released at once, a note
  // without them: the frame before both still holds left.
  const InputTimeline chord{{{0.05, 0.1, 1, kLeft}, {0.05, 0.1, 2, kNone}},
                            {{0, kLeft}, {0.05, kNone}}};
  const std::vector<Hearing> h = hear(chord, 60);
  EXPECT_DOUBLE_EQ(h[0].heard, 1);
  EXPECT_DOUBLE_EQ(h[1].heard, 0);
  EXPECT_DOUBLE_EQ(h[1].lost[static_cast<std::size_t>(LossReason::Register)], 1);
}

// At speed 2 the first stroke ends at 0.245 s and the button changes at 0.25 s, so the 10 ms
// before the next event is score time and shrinks with the speed. The pause after a button press
// is real time and is added after the division. The last stroke has no successor and keeps its
// full length.
TEST(FrameModel, TheLoopTimelineHasItsPausesAndHolds) {
  using enum MouseButton;
  const std::vector<PerformanceEvent> events = {{{}, 0, 0.5, 1}, {{Left}, 0.5, 0.5, 2}};
  for (const double speed : {1.0, 2.0}) {
    SCOPED_TRACE(speed);
    const InputTimeline t = loop_timeline(events, speed);
    ASSERT_EQ(t.strokes.size(), 2u);
    EXPECT_DOUBLE_EQ(t.strokes[0].press, 0);
    EXPECT_DOUBLE_EQ(t.strokes[0].release, 0.49 / speed);  // 10 ms before the next event
    ASSERT_EQ(t.buttons.size(), 1u);
    EXPECT_DOUBLE_EQ(t.buttons[0].t, 0.5 / speed);
    EXPECT_EQ(t.buttons[0].buttons, kLeft);
    EXPECT_DOUBLE_EQ(t.strokes[1].press, 0.5 / speed + kPauseAfterButtonPress);
    EXPECT_EQ(t.strokes[1].buttons, kLeft);
    EXPECT_DOUBLE_EQ(t.strokes[1].release, 1.0 / speed);
  }
}

}  // namespace
}  // namespace korrin::harmonica
