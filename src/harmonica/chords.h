#pragma once
// Chords as the performance hears them: the notes by start and, at equal start, pitch down, each
// chord gathering the notes that start within CHORD_CLUSTER_WINDOW of its first note.
#include <cstddef>
#include <vector>

#include "harmonica/note_model.h"

namespace korrin::harmonica {

inline constexpr double CHORD_CLUSTER_WINDOW = 0.018;

struct Chord {
  double start = 0;                  // its first note's start
  std::size_t first = 0, count = 0;  // its notes in the sorted list
  std::size_t representative = 0;    // the note that stands for it when one note plays
};

struct Chords {
  std::vector<ExtractedNote> notes;  // sorted
  std::vector<Chord> chords;
};

Chords gather_chords(std::vector<ExtractedNote> notes);

}  // namespace korrin::harmonica
