/*
 * Names pitches, shifts them by octaves into the harmonica's range and turns extracted notes into
 * start-and-length records.
 */
#include "harmonica/note_model.h"

namespace korrin::harmonica {

const char* const NOTE_NAMES[12] = {"C",  "Cs", "D",  "Ds", "E",  "F",
                                    "Fs", "G",  "Gs", "A",  "As", "B"};

std::string note_name(std::uint8_t pitch) {
  // Pitch 60 gives 60 % 12 = 0 and 60 / 12 - 1 = 4, so "C4"; pitch 97 gives "Cs7".
  return std::string(NOTE_NAMES[pitch % 12]) + std::to_string(pitch / 12 - 1);
}

bool is_playable(std::uint8_t pitch) { return pitch >= HARMONICA_LOW && pitch <= HARMONICA_HIGH; }

// The range is wider than an octave, so neither loop can overshoot it: 59 becomes 71 and 98
// becomes 86.
std::uint8_t fold_to_range(std::uint8_t pitch) {
  while (pitch < HARMONICA_LOW) pitch += 12;
  while (pitch > HARMONICA_HIGH) pitch -= 12;
  return pitch;
}

std::vector<ScoreNote> to_score_notes(const std::vector<ExtractedNote>& notes) {
  std::vector<ScoreNote> out;
  out.reserve(notes.size());
  for (const auto& n : notes) {
    const double len = note_length(n);
    if (len < SHORT_NOTE_LIMIT) continue;
    out.push_back({n.start, len, n.pitch, n.velocity});
  }
  return out;
}

}  // namespace korrin::harmonica
