/*
 * Turns notes into timed key events: each chord's representative is transposed, mapped to a pitch
 * the key map can play and given that pitch's binding. The optional cut comes last, because its
 * window depends on the full schedule's length. The hold functions work on the finished events,
 * which must be in start order for the gaps to make sense.
 */
#include "harmonica/schedule.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace korrin::harmonica {
std::optional<std::uint8_t> playable_pitch(int target, bool octave_fold,
                                           const HarmonicaKeyMap& map) {
  if (map.find(target)) return static_cast<std::uint8_t>(target);
  if (!octave_fold) return std::nullopt;
  std::optional<int> best;
  int best_k = 0;
  // Looks up to four octaves either way for the same note name. The smallest shift wins, and on a
  // tie the lower octave stays because it is tried first: with both target - 12 and target + 12
  // bound, the result is target - 12.
  for (int k = -4; k <= 4; ++k) {
    const int p = target + 12 * k;
    if (p < 0 || p > 127 || !map.find(p)) continue;
    if (!best || std::abs(k) < std::abs(best_k) ||
        (std::abs(k) == std::abs(best_k) && std::abs(p - target) < std::abs(*best - target))) {
      best = p;
      best_k = k;
    }
  }
  if (best) return static_cast<std::uint8_t>(*best);
  // No octave of the target is bound, so the note name is given up for the nearest bound pitch. On
  // a tie the one closer to 72 wins: for target 70 with 69 and 71 bound, that is 71. Only an empty
  // key map leaves nothing.
  std::optional<int> nearest;
  for (std::uint8_t p : map.pitches) {
    const int d = std::abs(p - target), bd = nearest ? std::abs(*nearest - target) : 0;
    if (!nearest || d < bd || (d == bd && std::abs(p - 72) < std::abs(*nearest - 72))) nearest = p;
  }
  if (nearest) return static_cast<std::uint8_t>(*nearest);
  return std::nullopt;
}

int chosen_transpose(const PerformanceOptions& options) {
  return std::clamp(options.transpose.value_or(0), -kMostTranspose, kMostTranspose);
}

Result<Schedule> build_schedule(const std::vector<ExtractedNote>& input,
                                const PerformanceOptions& options, const HarmonicaKeyMap& map) {
  const Chords chords = gather_chords(input);
  const int transpose = chosen_transpose(options);
  const bool fold = options.octave_fold.value_or(true);

  Schedule schedule;
  for (const Chord& chord : chords.chords) {
    const ExtractedNote& chosen = chords.notes[chord.representative];
    // Clamping keeps the target a MIDI pitch: 120 transposed by 24 becomes 127, not 144.
    const int target = std::clamp(chosen.pitch + transpose, 0, 127);
    const auto pitch = playable_pitch(target, fold, map);
    // An unplayable chord is left out and the others keep their times, so it becomes a rest.
    if (!pitch) continue;
    const KeyBinding* binding = map.find(*pitch);
    if (!binding) continue;
    schedule.events.push_back({binding->buttons, chord.start, note_length(chosen), binding->slot});
  }
  if (schedule.events.empty()) return Error{kNoPlayableNotes};

  // The last event need not end last, since an earlier long note can outlast it.
  for (const auto& e : schedule.events)
    schedule.total = std::max(schedule.total, e.start + e.duration);

  if (const auto window = cut_window(options, schedule.total)) {
    const auto [lo, hi] = *window;
    std::vector<PerformanceEvent> kept;
    for (auto& e : schedule.events) {
      // Only the start decides: for a range of 2 to 5, a note from 1.9 to 3 is left out, and so is
      // one that starts at 5.
      if (e.start < lo || e.start >= hi) continue;
      e.start -= lo;
      kept.push_back(std::move(e));
    }
    if (kept.empty()) return Error{kNoNotesInRange};
    schedule.events = std::move(kept);
    // The total is the window's length, so silence at the end of the range is kept.
    schedule.total = hi - lo;
    schedule.offset = lo;
  }
  return schedule;
}

std::optional<std::pair<double, double>> cut_window(const PerformanceOptions& options,
                                                    double total) {
  if (!options.range_start || !options.range_end || !std::isfinite(*options.range_start) ||
      !std::isfinite(*options.range_end) || *options.range_start >= *options.range_end)
    return std::nullopt;
  const double lo = std::max(*options.range_start, 0.0);
  // A range that begins past the end collapses: with a total of 10 and a range of 12 to 20, both
  // lo and hi are 12, so nothing is cut.
  const double hi = std::min(*options.range_end, std::max(total, lo));
  if (lo >= hi) return std::nullopt;
  return std::pair{lo, hi};
}

double long_note_hold(double duration) {
  const double d = std::max(duration, 0.0);
  // A 2 s note is held for 2 - 0.56 = 1.44 s. For lengths from 0 up this is the same hold as
  // preview_envelope gives.
  return d > 1.25 ? std::max(d - std::clamp(0.28 * d, 0.45, 1.4), 0.8) : d;
}

double hold_time(const std::vector<PerformanceEvent>& events, std::size_t i) {
  const double d = long_note_hold(events[i].duration);
  // The last event has no successor to make room for, so only the minimum of 0.022 applies.
  if (i + 1 >= events.size()) return std::max(d, 0.022);
  const double g = events[i + 1].start - events[i].start;
  if (g <= 0) return 0.022;
  if (g <= 0.01) return std::max(0.55 * g, 0.012);
  // The gap limits the hold even below the 0.022 minimum: a hold of 0.6 before a gap of 0.5
  // becomes 0.49, and a gap of 0.015 leaves 0.005.
  return std::min(std::max(d, 0.022), g - 0.01);
}

}  // namespace korrin::harmonica
