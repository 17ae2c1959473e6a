#include "harmonica/schedule.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "harmonica/note_order.h"

namespace korrin::harmonica {
std::optional<std::uint8_t> playable_pitch(int target, bool octave_fold,
                                           const HarmonicaKeyMap& map) {
  if (map.find(target)) return static_cast<std::uint8_t>(target);
  if (!octave_fold) return std::nullopt;
  std::optional<int> best;
  int best_k = 0;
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
  std::optional<int> nearest;
  for (std::uint8_t p : map.pitches) {
    const int d = std::abs(p - target), bd = nearest ? std::abs(*nearest - target) : 0;
    if (!nearest || d < bd || (d == bd && std::abs(p - 72) < std::abs(*nearest - 72))) nearest = p;
  }
  if (nearest) return static_cast<std::uint8_t>(*nearest);
  return std::nullopt;
}

Result<Schedule> build_schedule(const std::vector<ExtractedNote>& input,
                                const PerformanceOptions& options, const HarmonicaKeyMap& map) {
  std::vector<ExtractedNote> notes = input;
  std::stable_sort(notes.begin(), notes.end(), by_start_then_pitch_down);
  const int transpose = std::clamp(options.transpose.value_or(0), -12, 12);
  const bool fold = options.octave_fold.value_or(true);

  Schedule schedule;
  for (std::size_t i = 0; i < notes.size();) {
    const double base = notes[i].start;
    ExtractedNote chosen = notes[i];
    std::size_t j = i + 1;
    for (; j < notes.size() && notes[j].start - base <= CHORD_CLUSTER_WINDOW; ++j)
      if (better_representative(notes[j], chosen)) chosen = notes[j];
    i = j;

    const int target = std::clamp(chosen.pitch + transpose, 0, 127);
    const auto pitch = playable_pitch(target, fold, map);
    if (!pitch) continue;
    const KeyBinding* binding = map.find(*pitch);
    if (!binding) continue;
    schedule.events.push_back({binding->buttons, base, note_length(chosen), binding->slot});
  }
  if (schedule.events.empty()) return Error{kNoPlayableNotes};

  for (const auto& e : schedule.events)
    schedule.total = std::max(schedule.total, e.start + e.duration);

  if (options.range_start && options.range_end && std::isfinite(*options.range_start) &&
      std::isfinite(*options.range_end) && *options.range_start < *options.range_end) {
    const double lo = std::max(*options.range_start, 0.0);
    const double hi = std::min(*options.range_end, std::max(schedule.total, lo));
    if (lo < hi) {
      std::vector<PerformanceEvent> kept;
      for (auto& e : schedule.events) {
        if (e.start < lo || e.start >= hi) continue;
        e.start -= lo;
        kept.push_back(std::move(e));
      }
      if (kept.empty()) return Error{kNoNotesInRange};
      schedule.events = std::move(kept);
      schedule.total = hi - lo;
    }
  }
  return schedule;
}

double hold_time(const std::vector<PerformanceEvent>& events, std::size_t i) {
  double d = std::max(events[i].duration, 0.0);
  if (d > 1.25) d = std::max(d - std::clamp(0.28 * d, 0.45, 1.4), 0.8);
  if (i + 1 >= events.size()) return std::max(d, 0.022);
  const double g = events[i + 1].start - events[i].start;
  if (g <= 0) return 0.022;
  if (g <= 0.01) return std::max(0.55 * g, 0.012);
  return std::min(std::max(d, 0.022), g - 0.01);
}

}  // namespace korrin::harmonica
