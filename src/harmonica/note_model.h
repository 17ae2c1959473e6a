#pragma once
// The shapes every score feature speaks in: pitches, the harmonica's range and names, the note
// record of extraction and its conversion to the pages' ScoreNote records.
#include <cstdint>
#include <string>
#include <vector>

namespace korrin::harmonica {

inline constexpr std::uint8_t HARMONICA_LOW = 60;   // C4
inline constexpr std::uint8_t HARMONICA_HIGH = 97;  // Cs7
inline constexpr double SHORT_NOTE_LIMIT = 0.008;

extern const char* const NOTE_NAMES[12];

struct ExtractedNote {
  double start = 0;
  double end = 0;
  std::uint8_t pitch = 0;
  std::uint8_t velocity = 0;
  // The voice the note came from: the file's track index and the channel 0..15.
  std::uint16_t track = 0;
  std::uint8_t channel = 0;

  bool operator==(const ExtractedNote&) const = default;
};

// max(end - start, 0), the length every consumer uses.
inline double note_length(double start, double end) { return end - start > 0 ? end - start : 0; }
inline double note_length(const ExtractedNote& n) { return note_length(n.start, n.end); }

struct ScoreNote {
  double t = 0;
  double dur = 0;
  std::uint8_t pitch = 0;
  std::uint8_t velocity = 0;

  bool operator==(const ScoreNote&) const = default;
};

std::string note_name(std::uint8_t pitch);
bool is_playable(std::uint8_t pitch);
std::uint8_t fold_to_range(std::uint8_t pitch);
std::vector<ScoreNote> to_score_notes(const std::vector<ExtractedNote>& notes);

}  // namespace korrin::harmonica
