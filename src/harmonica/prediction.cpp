/*
 * Turns the frame model's result for each note into expected losses. Both forms of predict build
 * an input timeline, run hear over it and add up the results through count, then sort the losses
 * by time. Results are matched to notes by position alone, so the timeline and the loops here must
 * agree on which notes count and in what order.
 */
#include "harmonica/prediction.h"

#include <algorithm>

namespace korrin::harmonica {
namespace {

// The most likely reason of a note's loss, and the total.
void count(Prediction& p, double time, std::uint8_t pitch, const Hearing& h) {
  // The total is a sum of chances, not a number of notes: two notes heard at 0.75 each add 0.5.
  const double lost = 1.0 - h.heard;
  p.lost += lost;
  for (std::size_t r = 0; r < kLossReasons; ++r) p.lost_by_reason[r] += h.lost[r];
  // Below a millionth, what is left is rounding.
  if (lost < 1e-6) return;
  // On a tie max_element gives the first, so the reason with the lower number wins.
  const auto main = std::max_element(h.lost.begin(), h.lost.end()) - h.lost.begin();
  p.lost_notes.push_back({time, pitch, static_cast<LossReason>(main), lost});
}

void sort_by_time(Prediction& p) {
  std::stable_sort(p.lost_notes.begin(), p.lost_notes.end(),
                   [](const auto& a, const auto& b) { return a.time < b.time; });
}

// The pitch a binding plays, as the key map has it.
std::uint8_t pitch_of(const HarmonicaKeyMap& map, const PerformanceEvent& e) {
  // Pitches ascend, so the lowest one wins if two share a binding; 0 means that no binding
  // matches. Each listed pitch must have a binding, since the pointer is used unchecked.
  for (std::uint8_t p : map.pitches) {
    const KeyBinding* b = map.find(p);
    if (b->slot == e.slot && b->buttons == e.buttons) return p;
  }
  return 0;
}

}  // namespace

Prediction predict(const FrameSchedule& schedule, double frame_rate, double speed) {
  Prediction p{frame_rate, speed, schedule.notes.size() + schedule.dropped.size(), 0, {}, {}};
  const std::vector<Hearing> hearing = hear(frame_timeline(schedule, speed), frame_rate);
  for (std::size_t i = 0; i < hearing.size(); ++i) {
    const PlannedNote& n = schedule.notes[i];
    // Schedule times count from the cut, so the offset turns them back into score time.
    count(p, schedule.offset + n.time, n.pitch, hearing[i]);
  }
  for (const DroppedNote& d : schedule.dropped) {
    // A dropped note gets a result made by hand, with the full weight on the reason it was dropped
    // for.
    Hearing h;
    h.lost[static_cast<std::size_t>(d.reason)] = 1;
    count(p, schedule.offset + d.time, d.pitch, h);
  }
  // Dropped notes were added after the planned ones, so the list is not in time order yet.
  sort_by_time(p);
  return p;
}

Prediction predict(const Schedule& schedule, const HarmonicaKeyMap& map, double frame_rate,
                   double speed) {
  const InputTimeline timeline = loop_timeline(schedule.events, speed);
  const std::vector<Hearing> hearing = hear(timeline, frame_rate);
  Prediction p{frame_rate, speed, hearing.size(), 0, {}, {}};
  std::size_t stroke = 0;
  for (const PerformanceEvent& e : schedule.events) {
    // An event without a valid slot is skipped without advancing stroke, so hearing must hold one
    // entry for each event in slots 1 to 8 and none for the others.
    if (e.slot < 1 || e.slot > 8) continue;
    count(p, schedule.offset + e.start, pitch_of(map, e), hearing[stroke++]);
  }
  sort_by_time(p);
  return p;
}

}  // namespace korrin::harmonica
