/*
 * Checks melody_reduce(), which picks one voice, keeps one note per cluster of near starts and
 * clips it at the next chosen note. The second argument is a pitch limit that removes low notes
 * before the voice is chosen.
 */
#include "harmonica/melody.h"

#include <gtest/gtest.h>

namespace korrin::harmonica {
namespace {

ExtractedNote voiced(double start, double end, int pitch, std::uint16_t track = 0,
                     std::uint8_t channel = 0) {
  return {start, end, static_cast<std::uint8_t>(pitch), 90, track, channel};
}

TEST(Melody, ChordReducesToItsTopWithinTheWindowFromTheFirstNote) {
  // The window is 30 ms, inclusive, from the cluster's first note. Measured from the previous
  // note, the one at 0.031 would join as well.
  auto out = melody_reduce(
      {voiced(0.01, 1.0, 60), voiced(0.03, 1.0, 64), voiced(0.0, 1.0, 67), voiced(0.031, 1.0, 55)},
      0);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].pitch, 67);
  EXPECT_DOUBLE_EQ(out[0].end, 0.031);  // clipped at the next chosen note's start
  EXPECT_EQ(out[1].pitch, 55);
}

TEST(Melody, HighestVoiceWinsAndBassFilterIsInclusive) {
  std::vector<ExtractedNote> notes = {voiced(0, 1, 55),       voiced(1, 2, 57),
                                      voiced(0, 1, 72, 1),    voiced(1, 2, 74, 1),
                                      voiced(0, 1, 81, 0, 3), voiced(2, 3, 48, 0, 3)};
  auto melody = melody_reduce(notes, 0);
  ASSERT_EQ(melody.size(), 2u);  // channel 3 averages 64.5, track 1 averages 73
  EXPECT_EQ(melody[0].pitch, 72);
  EXPECT_EQ(melody[1].pitch, 74);

  // The limit leaves just pitch 81, so channel 3, which lost before, is now the highest voice.
  auto filtered = melody_reduce(notes, 80);
  ASSERT_EQ(filtered.size(), 1u);
  EXPECT_EQ(filtered[0].pitch, 81);
  EXPECT_EQ(melody_reduce({voiced(0, 1, 48), voiced(1, 2, 49)}, 48).at(0).pitch, 49);
  EXPECT_TRUE(melody_reduce(notes, 127).empty());
}

TEST(Melody, ClippedNotesShorterThanTheLimitAreDropped) {
  // The first cluster chooses 70, which starts 1 ms before the next cluster's choice.
  auto out =
      melody_reduce({voiced(0.0, 1.0, 60), voiced(0.03, 1.0, 70), voiced(0.031, 1.0, 65)}, 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].pitch, 65);
  // The limit holds for a note's own length too: this one is 5 ms long and nothing clips it.
  EXPECT_TRUE(melody_reduce({voiced(0.0, 0.005, 70)}, 0).empty());
}

}  // namespace
}  // namespace korrin::harmonica
