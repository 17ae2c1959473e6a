/*
 * Turns raw score bytes into a length and a tempo, refusing input without the signature before any
 * parsing and a score without notes after it.
 */
#include "harmonica/analysis.h"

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
  auto summary = summarise_score(bytes);
  if (!summary) return Error{summary.error()};
  if (summary->notes == 0) return Error{kNoRecognisedNotes};
  const double ms = std::round(summary->last_end * 1000.0);
  // As a double this maximum rounds up to 2^64, so the >= below also catches that value, which the
  // cast could not hold.
  constexpr double kMax = static_cast<double>(std::numeric_limits<std::uint64_t>::max());
  MidiAnalysis a;
  a.duration_ms =
      ms >= kMax ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(ms);
  a.bpm = bpm_of_tempo(summary->timing.tempo);
  return a;
}

}  // namespace korrin::harmonica
