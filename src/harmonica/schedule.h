#pragma once
// The performance schedule: one playable note per chord cluster, transposed, folded into what the
// key map can play, bound to a note key and mouse buttons, optionally cut to an in/out range.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "common/result.h"
#include "harmonica/chords.h"
#include "harmonica/note_model.h"

namespace korrin::harmonica {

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
  // Indexes of the listed tracks that play; none: the tracks that play by default.
  std::optional<std::vector<std::int64_t>> tracks;
  // The game's frames per second, for the frame rule; none: the game's own, 0: no frame rule.
  std::optional<double> frame_rate;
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
  double offset = 0;  // where the cut begins in the score; times here count from it
};

inline constexpr const char* kNoPlayableNotes = "曲谱没有可演奏的音符";
// The widest transposition, either way: two octaves, as far as an arrangement is looked for.
inline constexpr int kMostTranspose = 24;
// The options' transposition within that.
int chosen_transpose(const PerformanceOptions& options);
inline constexpr const char* kNoNotesInRange = "所选区间没有可演奏的音符";

// The playable pitch for a target pitch, or none when it cannot be played (fold off).
std::optional<std::uint8_t> playable_pitch(int target, bool octave_fold,
                                           const HarmonicaKeyMap& map);

Result<Schedule> build_schedule(const std::vector<ExtractedNote>& notes,
                                const PerformanceOptions& options, const HarmonicaKeyMap& map);

// The part of a schedule of `total` seconds that the options' cut keeps, [first, second), or none
// when they cut nothing.
std::optional<std::pair<double, double>> cut_window(const PerformanceOptions& options,
                                                    double total);

// How long the key of event i is held, in seconds of score time: the note's length shortened
// for long notes, and released at least 10 ms before the next event where the gap allows.
double hold_time(const std::vector<PerformanceEvent>& events, std::size_t i);
// The first step of it: a note's length, shortened when it is long.
double long_note_hold(double duration);

// The pauses the play loop leaves after an input of an event, seconds of real time.
inline constexpr double kPauseAfterKeyRelease = 0.004;
inline constexpr double kPauseAfterButtonRelease = 0.008;
inline constexpr double kPauseAfterButtonPress = 0.022;

}  // namespace korrin::harmonica
