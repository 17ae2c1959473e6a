#pragma once
// Arrangement suggestions: every transposition from -24 to +24 semitones with the octave fold on
// and off, each scored by what it costs the performance, the best first.
#include <cstdint>
#include <vector>

#include "harmonica/schedule.h"

namespace korrin::harmonica {

// What an arrangement does to a score, and its cost: the lower, the better.
struct Arrangement {
  std::int32_t transpose = 0;
  bool octave_fold = true;
  std::size_t notes = 0;                   // the score's notes
  std::size_t chords = 0;                  // its chords
  std::size_t out_of_range = 0;            // notes outside the range once transposed
  double out_of_range_seconds = 0;         // their length
  std::size_t moved = 0;                   // of those, the notes the fold moves into it
  double register_changes_per_second = 0;  // of real time, at the speed
  std::size_t split_chords = 0;            // chords that need two registers at once
  std::size_t lost = 0;                    // notes the frame rule drops at the speed and frame rate
  double cost = 0;
};

// How much each figure weighs in the cost. Notes lost and notes dropped outside the range count
// as their share of the score's notes and length; moved notes and split chords as their shares;
// register changes per second as they are; a semitone of transposition the least, so that of
// equal arrangements the nearest to the score wins.
inline constexpr double kLostWeight = 10;
inline constexpr double kOutOfRangeWeight = 10;
inline constexpr double kMovedWeight = 3;
inline constexpr double kSplitChordWeight = 1;
inline constexpr double kRegisterChangeWeight = 0.5;
inline constexpr double kTransposeWeight = 0.001;

// The `count` best arrangements of the notes, best first. With the fold on, an arrangement that
// moves nothing is the same as with it off, and only that one is listed. With a frame rate of 0
// no note counts as lost.
std::vector<Arrangement> suggest_arrangements(const std::vector<ExtractedNote>& notes,
                                              const HarmonicaKeyMap& map, double frame_rate,
                                              double speed, std::size_t count);

}  // namespace korrin::harmonica
