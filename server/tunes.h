#pragma once
// The public-domain melodies the seed publishes, and their Standard MIDI Files.
#include <cstdint>
#include <string>
#include <vector>

namespace korrin::server {

struct Tune {
  const char* title;
  const char* author;
  const char* difficulty;
  int bpm;
  const char* tags;   // comma-separated
  const char* notes;  // "E4 F#4:3 R:1 ...": a pitch (or R for a rest) and a length in eighths (2)
};

const std::vector<Tune>& seed_tunes();

struct TuneMidi {
  std::vector<std::uint8_t> bytes;
  std::int64_t duration_ms = 0;
};

// One track: the tempo, the harmonica programme and the notes, at 480 ticks per quarter.
TuneMidi tune_midi(const Tune& tune);

}  // namespace korrin::server
