#pragma once
// The performance schedule: one playable note per chord cluster, transposed, folded into what the
// key map can play, bound to a note key and mouse buttons, optionally cut to an in/out range.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/result.h"
#include "harmonica/note_model.h"

namespace korrin::harmonica {

inline constexpr double CHORD_CLUSTER_WINDOW = 0.018;

enum class MouseButton : std::uint8_t { Left = 0, Middle = 1, Right = 2 };
using NoteSlot = std::uint8_t;  // 1..8

struct KeyBinding {
  NoteSlot slot = 0;
  std::vector<MouseButton> buttons;  // in the order they are pressed

  bool operator==(const KeyBinding&) const = default;
};

// Playable pitch -> binding; a pitch without a binding is not playable on the instrument.
struct HarmonicaKeyMap {
  std::array<std::optional<KeyBinding>, 128> bindings;
  std::vector<std::uint8_t> pitches;  // ascending list of the pitches that have a binding

  const KeyBinding* find(int pitch) const {
    if (pitch < 0 || pitch > 127 || !bindings[static_cast<std::size_t>(pitch)]) return nullptr;
    return &*bindings[static_cast<std::size_t>(pitch)];
  }
};

struct PerformanceOptions {
  std::optional<std::int32_t> transpose;
  std::optional<bool> octave_fold;
  std::optional<bool> melody_extract;
  std::optional<std::uint8_t> bass_filter_below;
  std::optional<double> range_start;
  std::optional<double> range_end;
};

struct PerformanceEvent {
  std::vector<MouseButton> buttons;
  double start = 0;
  double duration = 0;
  NoteSlot slot = 0;

  bool operator==(const PerformanceEvent&) const = default;
};

struct Schedule {
  std::vector<PerformanceEvent> events;
  double total = 0;
};

inline constexpr const char* kNoPlayableNotes = "曲谱没有可演奏的音符";
inline constexpr const char* kNoNotesInRange = "所选区间没有可演奏的音符";

// The playable pitch for a target pitch, or none when it cannot be played (fold off).
std::optional<std::uint8_t> playable_pitch(int target, bool octave_fold,
                                           const HarmonicaKeyMap& map);

Result<Schedule> build_schedule(const std::vector<ExtractedNote>& notes,
                                const PerformanceOptions& options, const HarmonicaKeyMap& map);

// How long the key of event i is held, in seconds of score time: the note's length shortened
// for long notes, and released at least 10 ms before the next event where the gap allows.
double hold_time(const std::vector<PerformanceEvent>& events, std::size_t i);

}  // namespace korrin::harmonica
