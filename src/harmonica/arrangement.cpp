#include "harmonica/arrangement.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "harmonica/frame_schedule.h"

namespace korrin::harmonica {
namespace {

constexpr std::size_t kRegisters = 8;  // every set of the three buttons

// What an arrangement makes of a score's pitch.
struct PitchFate {
  bool outside = false;  // out of range once transposed
  bool plays = false;    // the key map plays it, folded or not
  std::uint8_t played = 0;
  ButtonSet register_ = 0;
};

std::array<PitchFate, 128> pitch_fates(int transpose, bool fold, const HarmonicaKeyMap& map) {
  std::array<PitchFate, 128> fates;
  for (int p = 0; p < 128; ++p) {
    const int target = std::clamp(p + transpose, 0, 127);
    PitchFate& f = fates[static_cast<std::size_t>(p)];
    f.outside = map.find(target) == nullptr;
    const auto played = playable_pitch(target, fold, map);
    const KeyBinding* binding = played ? map.find(*played) : nullptr;
    if (!binding) continue;
    f.plays = true;
    f.played = *played;
    f.register_ = button_set(binding->buttons);
  }
  return fates;
}

// The figures that need no schedule, in one walk over the chords. The registers of a chord are
// counted in the order the frame rule plays them: the melody's first, then by their highest note.
Arrangement figures(const Chords& chords, int transpose, bool fold, const HarmonicaKeyMap& map,
                    double real_seconds) {
  const std::array<PitchFate, 128> fates = pitch_fates(transpose, fold, map);
  Arrangement a;
  a.transpose = transpose;
  a.octave_fold = fold;
  a.notes = chords.notes.size();
  a.chords = chords.chords.size();
  std::size_t changes = 0;
  ButtonSet held = 0;
  for (const Chord& chord : chords.chords) {
    std::array<int, kRegisters> top;
    top.fill(-1);
    int first = -1;
    for (std::size_t k = chord.first; k < chord.first + chord.count; ++k) {
      const ExtractedNote& n = chords.notes[k];
      const PitchFate& f = fates[n.pitch];
      if (f.outside) {
        ++a.out_of_range;
        a.out_of_range_seconds += note_length(n);
        a.moved += f.plays;
      }
      if (!f.plays) continue;
      top[f.register_] = std::max(top[f.register_], int{f.played});
      if (k == chord.representative) first = f.register_;
    }
    const auto used = static_cast<std::size_t>(
        std::count_if(top.begin(), top.end(), [](int t) { return t >= 0; }));
    a.split_chords += used > 1;
    for (std::size_t step = 0; step < used; ++step) {
      int next = first;
      if (step > 0 || next < 0)
        next = static_cast<int>(std::max_element(top.begin(), top.end()) - top.begin());
      changes += next != held;
      held = static_cast<ButtonSet>(next);
      top[static_cast<std::size_t>(next)] = -1;
    }
  }
  a.register_changes_per_second =
      real_seconds > 0 ? static_cast<double>(changes) / real_seconds : 0;
  return a;
}

double share(double part, double whole) { return whole > 0 ? part / whole : 0; }

double cost_without_losses(const Arrangement& a, double note_seconds) {
  return kOutOfRangeWeight * (a.octave_fold ? 0 : share(a.out_of_range_seconds, note_seconds)) +
         kMovedWeight * share(static_cast<double>(a.moved), static_cast<double>(a.notes)) +
         kSplitChordWeight *
             share(static_cast<double>(a.split_chords), static_cast<double>(a.chords)) +
         kRegisterChangeWeight * a.register_changes_per_second +
         kTransposeWeight * std::abs(a.transpose);
}

}  // namespace

std::vector<Arrangement> suggest_arrangements(const std::vector<ExtractedNote>& notes,
                                              const HarmonicaKeyMap& map, double frame_rate,
                                              double speed, std::size_t count) {
  const Chords chords = gather_chords(notes);
  double note_seconds = 0, first = 0, last = 0;
  for (const ExtractedNote& n : chords.notes) {
    note_seconds += note_length(n);
    last = std::max(last, n.end);
  }
  if (!chords.notes.empty()) first = chords.notes.front().start;
  const double real_seconds = (last - first) / speed;

  std::vector<Arrangement> candidates;
  for (int t = -kMostTranspose; t <= kMostTranspose; ++t) {
    for (const bool fold : {false, true}) {
      Arrangement a = figures(chords, t, fold, map, real_seconds);
      if (fold && a.moved == 0) continue;  // the same as without the fold
      a.cost = cost_without_losses(a, note_seconds);
      candidates.push_back(a);
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Arrangement& a, const Arrangement& b) { return a.cost < b.cost; });

  // Losses only add to the cost, so once a candidate costs more without them than the last of
  // the best found with them, neither it nor any after it can be among the best.
  std::vector<Arrangement> best;
  for (Arrangement& a : candidates) {
    if (best.size() == count && a.cost >= best.back().cost) break;
    if (frame_rate > 0) {
      PerformanceOptions options;
      options.transpose = a.transpose;
      options.octave_fold = a.octave_fold;
      auto planned = build_frame_schedule(chords, options, map, frame_rate, speed);
      a.lost = planned ? planned->dropped.size() : 0;
      a.cost += kLostWeight * share(static_cast<double>(a.lost), static_cast<double>(a.notes));
    }
    auto at = std::upper_bound(
        best.begin(), best.end(), a,
        [](const Arrangement& x, const Arrangement& y) { return x.cost < y.cost; });
    best.insert(at, a);
    if (best.size() > count) best.pop_back();
  }
  return best;
}

}  // namespace korrin::harmonica
