#pragma once
// The orders that the reductions of a score share.
#include "harmonica/note_model.h"

namespace korrin::harmonica {

// Start ascending and, at equal start, pitch descending: the walk order of every clustering.
inline bool by_start_then_pitch_down(const ExtractedNote& a, const ExtractedNote& b) {
  return a.start != b.start ? a.start < b.start : a.pitch > b.pitch;
}

// Whether `candidate` replaces `current` as the note that stands for its chord: a higher pitch,
// then a longer note, then the later one when it is at least as loud.
inline bool better_representative(const ExtractedNote& candidate, const ExtractedNote& current) {
  if (candidate.pitch != current.pitch) return candidate.pitch > current.pitch;
  const double a = note_length(candidate), b = note_length(current);
  if (a != b) return a > b;
  return candidate.velocity >= current.velocity;
}

}  // namespace korrin::harmonica
