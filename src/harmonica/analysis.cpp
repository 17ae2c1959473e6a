#include "harmonica/analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "harmonica/extraction.h"

namespace korrin::harmonica {

bool has_midi_signature(smf::Bytes bytes) {
  return bytes.size() >= 4 && bytes[0] == 'M' && bytes[1] == 'T' && bytes[2] == 'h' &&
         bytes[3] == 'd';
}

Result<MidiAnalysis> analyze_midi(smf::Bytes bytes) {
  if (!has_midi_signature(bytes)) return Error{kNotMidi};
  auto notes = extract_notes(bytes, false, 0);
  if (!notes) return Error{notes.error()};
  if (notes->empty()) return Error{kNoRecognisedNotes};
  auto timing = read_score_timing(bytes);
  if (!timing) return Error{timing.error()};

  double last_end = 0;
  for (const auto& n : *notes) last_end = std::max(last_end, n.end);
  const double ms = std::round(last_end * 1000.0);
  constexpr double kMax = static_cast<double>(std::numeric_limits<std::uint64_t>::max());
  MidiAnalysis a;
  a.duration_ms =
      ms >= kMax ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(ms);
  a.bpm = bpm_of_tempo(timing->tempo);
  return a;
}

}  // namespace korrin::harmonica
