/*
 * Sorts the notes, then cuts them in one pass into consecutive chords that cover each note once
 * and refer to it by index.
 */
#include "harmonica/chords.h"

#include <algorithm>

#include "harmonica/note_order.h"

namespace korrin::harmonica {

Chords gather_chords(std::vector<ExtractedNote> notes) {
  Chords out;
  std::stable_sort(notes.begin(), notes.end(), by_start_then_pitch_down);
  for (std::size_t i = 0; i < notes.size();) {
    Chord chord{notes[i].start, i, 0, i};
    std::size_t j = i + 1;
    // Measured from the chord's first note, not the previous one: starts of 0, 0.010 and 0.020
    // give two chords.
    for (; j < notes.size() && notes[j].start - chord.start <= CHORD_CLUSTER_WINDOW; ++j)
      if (better_representative(notes[j], notes[chord.representative])) chord.representative = j;
    chord.count = j - i;
    out.chords.push_back(chord);
    i = j;
  }
  out.notes = std::move(notes);
  return out;
}

}  // namespace korrin::harmonica
