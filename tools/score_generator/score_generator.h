#pragma once
// Large, deterministic test scores for benchmarks: a tempo track with regular tempo changes and
// note tracks of wandering melodies with chords, overlapping notes and both note-off styles.
#include <cstddef>
#include <cstdint>

#include "harmonica/smf.h"

namespace korrin::tools {

struct ScoreShape {
  std::size_t notes = 10000;      // exact number of notes, spread over the note tracks
  std::uint16_t note_tracks = 8;  // plus one tempo track
  std::uint16_t ticks_per_quarter = 480;
  std::uint64_t seed = 1;
};

smf::File generate_score(const ScoreShape& shape);

}  // namespace korrin::tools
