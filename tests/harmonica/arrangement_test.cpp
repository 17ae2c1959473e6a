#include "harmonica/arrangement.h"

#include <gtest/gtest.h>

#include "harmonica_ingame/key_map.h"

namespace korrin::harmonica {
namespace {

const HarmonicaKeyMap& key_map() {
  static const HarmonicaKeyMap map = ingame::build_key_map();
  return map;
}

// One note after another, 0.5 s each, or `step` apart.
std::vector<ExtractedNote> line(std::initializer_list<int> pitches, double step = 0.5) {
  std::vector<ExtractedNote> notes;
  double t = 0;
  for (int p : pitches) {
    notes.push_back({t, t + step, static_cast<std::uint8_t>(p), 90});
    t += step;
  }
  return notes;
}

TEST(Arrangement, TheBestKnownAnswerComesFirst) {
  const struct {
    const char* name;
    std::vector<ExtractedNote> notes;
    std::int32_t transpose;
    bool fold;
  } cases[] = {
      {"a tune an octave below the range goes where it needs no buttons",
       line({48, 50, 52, 53, 55, 57, 59, 48}), 24, false},
      {"F sharp major goes to C major, on the keys without buttons",
       line({66, 68, 70, 71, 73, 75, 77, 78}), 6, false},
      {"a tune on the keys without buttons stays", line({72, 74, 76, 77, 79, 84}), 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto best = suggest_arrangements(c.notes, key_map(), 60, 1, 3);
    ASSERT_EQ(best.size(), 3u);
    EXPECT_EQ(best[0].transpose, c.transpose);
    EXPECT_EQ(best[0].octave_fold, c.fold);
    EXPECT_EQ(best[0].out_of_range, 0u);
    EXPECT_EQ(best[0].lost, 0u);
    EXPECT_LE(best[0].cost, best[1].cost);
    EXPECT_LE(best[1].cost, best[2].cost);
  }
}

TEST(Arrangement, EachFigureIsCounted) {
  // C4 and C5 struck in turn every 30 ms share one key in two registers; C7 is the score's only
  // chord partner, with E5, and ends the tune.
  std::vector<ExtractedNote> notes;
  for (int i = 0; i < 20; ++i)
    notes.push_back({i * 0.03, i * 0.03 + 0.02, static_cast<std::uint8_t>(i % 2 ? 72 : 60), 90});
  notes.push_back({1.0, 1.5, 96, 90});
  notes.push_back({1.0, 1.5, 76, 90});
  const auto all = suggest_arrangements(notes, key_map(), 60, 1, 98);
  const auto find = [&](std::int32_t t, bool fold) {
    for (const Arrangement& a : all)
      if (a.transpose == t && a.octave_fold == fold) return a;
    ADD_FAILURE() << "no arrangement " << t << (fold ? " folded" : "");
    return Arrangement{};
  };
  const Arrangement as_written = find(0, false);
  EXPECT_EQ(as_written.notes, 22u);
  EXPECT_EQ(as_written.chords, 21u);
  EXPECT_EQ(as_written.out_of_range, 0u);
  EXPECT_EQ(as_written.split_chords, 1u);  // C7 needs the right button, E5 none
  EXPECT_GT(as_written.lost, 0u);          // the key cannot strike every 30 ms
  // Every note a register change, then C7, then back without buttons for E5: 22 changes over
  // 1.5 s.
  EXPECT_DOUBLE_EQ(as_written.register_changes_per_second, 22 / 1.5);

  const Arrangement up = find(12, true);  // C5 and C6 on two keys; C8 folds back to C7
  EXPECT_EQ(up.out_of_range, 1u);
  EXPECT_EQ(up.moved, 1u);
  EXPECT_EQ(up.lost, 0u);
  const Arrangement up_dropped = find(12, false);
  EXPECT_EQ(up_dropped.out_of_range, 1u);
  EXPECT_DOUBLE_EQ(up_dropped.out_of_range_seconds, 0.5);
  EXPECT_EQ(up_dropped.moved, 0u);

  // The search stops early, yet finds the same best three as the whole list.
  const auto best = suggest_arrangements(notes, key_map(), 60, 1, 3);
  ASSERT_EQ(best.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(best[i].transpose, all[i].transpose);
    EXPECT_EQ(best[i].octave_fold, all[i].octave_fold);
    EXPECT_DOUBLE_EQ(best[i].cost, all[i].cost);
  }
  // Without a frame rate nothing counts as lost.
  for (const Arrangement& a : suggest_arrangements(notes, key_map(), 0, 1, 98))
    EXPECT_EQ(a.lost, 0u);
}

}  // namespace
}  // namespace korrin::harmonica
