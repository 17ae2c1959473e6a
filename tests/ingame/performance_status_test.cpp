/*
 * Checks the JSON a status turns into, the conversion of seconds to whole milliseconds and the
 * values a fresh control starts with. Statuses are compared as dumped text, so the order of keys
 * and the absence of optional ones count as much as the values.
 */
#include "harmonica_ingame/performance_status.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korrin::ingame {
namespace {

TEST(PerformanceStatus, WritesKeysInOrderAndLeavesAbsentOnesOut) {
  PerformanceStatus playing{PerformancePhase::Playing, "", 1500, 9000, HotkeyLabels{}};
  EXPECT_EQ(to_json(playing).dump(),
            R"({"phase":"playing","message":"","elapsed_ms":1500,"duration_ms":9000,)"
            R"("play_key":"F8","slower_key":"F6","faster_key":"F7"})");

  PerformanceStatus waiting{PerformancePhase::Waiting, waiting_message("F8"), std::nullopt,
                            std::nullopt, HotkeyLabels{" Q ", "A", "D"}};
  EXPECT_EQ(to_json(waiting).dump(),
            R"({"phase":"waiting","message":"按 F8 开始播放","play_key":" Q ",)"
            R"("slower_key":"A","faster_key":"D"})");

  // The main window's own statuses carry no labels.
  PerformanceStatus error{PerformancePhase::Error, "请先查看曲谱", std::nullopt, std::nullopt,
                          std::nullopt};
  EXPECT_EQ(to_json(error).dump(), R"({"phase":"error","message":"请先查看曲谱"})");
}

// 0.0015 s is 1.5 ms and gives 2, while 0.0014999 s stays below the half and gives 1. Negative and
// NaN input gives 0, and what exceeds 64 bits gives the largest value, since a plain cast of such
// doubles would be undefined.
TEST(PerformanceStatus, MillisecondsRoundHalvesAwayAndSaturate) {
  const struct {
    double seconds;
    std::uint64_t ms;
  } cases[] = {
      {0, 0},
      {-3, 0},
      {std::nan(""), 0},
      {0.0015, 2},
      {0.0014999, 1},
      {12.3456, 12346},
      {1e300, std::numeric_limits<std::uint64_t>::max()},
      {std::numeric_limits<double>::infinity(), std::numeric_limits<std::uint64_t>::max()},
  };
  for (const auto& c : cases) EXPECT_EQ(ms_of_seconds(c.seconds), c.ms) << c.seconds;
}

class CollectingSink : public EventSink {
 public:
  void emit(const std::string& name, const Json& payload) override {
    names.push_back(name);
    payloads.push_back(payload);
  }
  std::vector<std::string> names;
  std::vector<Json> payloads;
};

TEST(PerformanceStatus, ElapsedNeverExceedsDuration) {
  PlayControl control;
  CollectingSink sink;
  // The position is 0.7 ms past the end and would round to 3001 ms; it is held to the duration of
  // 3000.
  send_status(sink, control, PerformancePhase::Paused, "", ScorePosition{3.0007, 3.0});
  ASSERT_EQ(sink.names, std::vector<std::string>{"harmonica-ingame"});
  EXPECT_EQ(sink.payloads[0]["elapsed_ms"], 3000);
  EXPECT_EQ(sink.payloads[0]["duration_ms"], 3000);
}

// The codes 117 to 120 are the virtual keys F6 to F9, and a speed of 1000 is the score's own
// tempo.
TEST(PlayControl, StartsWithTheDefaults) {
  PlayControl c;
  EXPECT_EQ(c.speed, 1000u);
  EXPECT_EQ(c.min_speed, 500u);
  EXPECT_EQ(c.max_speed, 1500u);
  EXPECT_EQ(c.play_vk, 119u);
  EXPECT_EQ(c.stop_vk, 120u);
  EXPECT_EQ(c.slower_vk, 117u);
  EXPECT_EQ(c.faster_vk, 118u);
  EXPECT_FALSE(c.stop_requested);
  EXPECT_FALSE(c.running);
  EXPECT_FALSE(c.any_key_pause);
  const HotkeyLabels labels = c.labels();
  EXPECT_EQ(labels.play, "F8");
  EXPECT_EQ(labels.slower, "F6");
  EXPECT_EQ(labels.faster, "F7");
}

}  // namespace
}  // namespace korrin::ingame
