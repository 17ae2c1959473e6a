#pragma once
// A score's length and tempo as the score lists show them.
#include <cstdint>

#include "common/result.h"
#include "harmonica/smf.h"

namespace korrin::harmonica {

struct MidiAnalysis {
  std::uint64_t duration_ms = 0;
  double bpm = 0;
};

inline constexpr const char* kNotMidi = "不是有效的 MIDI 文件";
inline constexpr const char* kNoRecognisedNotes = "MIDI 文件没有可识别的音符";

// True when the bytes begin with the "MThd" signature.
bool has_midi_signature(smf::Bytes bytes);

Result<MidiAnalysis> analyze_midi(smf::Bytes bytes);

}  // namespace korrin::harmonica
