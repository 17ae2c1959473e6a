/*
 * Checks the speed rules of a performance: how a given maximum and start speed are bounded, how a
 * speed becomes a stored number of thousandths, and how commands and hotkey steps change a
 * PlayControl. The start rules are tried from tables of cases. The step test also compares the
 * events that a small sink collects as JSON text.
 */
#include "harmonica_ingame/speed.h"

#include <gtest/gtest.h>

#include <limits>

namespace korrin::ingame {
namespace {

class SpeedEvents : public EventSink {
 public:
  void emit(const std::string& name, const Json& payload) override {
    EXPECT_EQ(name, "harmonica-speed");
    sent.push_back(payload.dump());
  }
  std::vector<std::string> sent;
};

// 1.37 lies nearer to 1.35 than to 1.4, so it snaps down; 3 and 0.1 are clamped to the ends of the
// range.
TEST(Speed, StartBoundsSnapToTwentiethsWithinHalfAndOneAndAHalf) {
  const struct {
    std::optional<double> given;
    double max;
  } cases[] = {{std::nullopt, 1.5}, {1.37, 1.35}, {3, 1.5}, {0.1, 0.5}, {1.2, 1.2}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(start_max_speed(c.given), c.max) << c.given.value_or(-1);
}

// Zero, negative and infinite values fall back to 1.0, while 0.3 is only too small and is raised
// to 0.5.
TEST(Speed, StartSpeedFallsBackToOneAndStaysWithinTheBounds) {
  const struct {
    std::optional<double> given;
    double max;
    std::uint32_t stored;
  } cases[] = {
      {std::nullopt, 1.5, 1000},
      {2.0, 1.2, 1200},
      {0.3, 1.5, 500},
      {-1, 1.5, 1000},
      {0, 1.5, 1000},
      {std::numeric_limits<double>::infinity(), 1.5, 1000},
      {1.234, 1.5, 1234},
  };
  for (const auto& c : cases)
    EXPECT_EQ(thousandths(start_speed(c.given, c.max)), c.stored) << c.given.value_or(-1);
}

TEST(Speed, ThousandthsClampFirstAndTreatZeroAndInfinityAsOne) {
  EXPECT_EQ(thousandths(0), 1000u);
  EXPECT_EQ(thousandths(std::numeric_limits<double>::infinity()), 1000u);
  EXPECT_EQ(thousandths(0.1), 250u);
  EXPECT_EQ(thousandths(7), 2000u);
  EXPECT_EQ(thousandths(1.0005), 1001u);
}

TEST(Speed, CommandKeepsThousandthsWithinTheBoundsWithoutSnapping) {
  PlayControl control;
  const struct {
    double given;
    std::uint32_t stored;
  } cases[] = {{0.49, 500}, {1.234, 1234}, {1.9, 1500}, {-2, 1000}, {0, 1000}};
  for (const auto& c : cases) {
    set_play_speed(control, c.given);
    EXPECT_EQ(control.speed, c.stored) << c.given;
  }
}

TEST(Speed, HotkeyStepSnapsToTwentiethsAndAlwaysTellsTheWindows) {
  PlayControl control;
  SpeedEvents events;
  control.speed = 1234;
  step_speed(control, kSpeedHotkeyStep, events);
  EXPECT_EQ(control.speed, 1300u);

  // At the upper bound the speed stays put, yet an event is still sent.
  control.speed = 1500;
  step_speed(control, kSpeedHotkeyStep, events);
  EXPECT_EQ(control.speed, 1500u);

  control.speed = 500;
  step_speed(control, -kSpeedHotkeyStep, events);
  EXPECT_EQ(control.speed, 500u);

  // A stored 0 counts as 1.0, so one step down gives 950.
  control.speed = 0;
  step_speed(control, -kSpeedHotkeyStep, events);
  EXPECT_EQ(control.speed, 950u);
  EXPECT_EQ(events.sent, (std::vector<std::string>{R"({"speed":1.3})", R"({"speed":1.5})",
                                                   R"({"speed":0.5})", R"({"speed":0.95})"}));
}

}  // namespace
}  // namespace korrin::ingame
