#include "harmonica/frame_schedule.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace korrin::harmonica {
namespace {

constexpr double kNever = -std::numeric_limits<double>::infinity();

// A note of a chord as the key map plays it.
struct ChordNote {
  std::uint8_t pitch;
  double length;
  const KeyBinding* binding;
  bool melody;
};

struct PlayableChord {
  double start;
  std::vector<ChordNote> notes;  // pitch down
};

// The chords' notes that the key map plays, one per pitch (the longest), and the time the last
// of them ends.
std::vector<PlayableChord> playable_chords(const Chords& chords, const PerformanceOptions& options,
                                           const HarmonicaKeyMap& map, double& total) {
  const int transpose = chosen_transpose(options);
  const bool fold = options.octave_fold.value_or(true);
  std::vector<PlayableChord> out;
  for (const Chord& chord : chords.chords) {
    PlayableChord playable{chord.start, {}};
    for (std::size_t k = chord.first; k < chord.first + chord.count; ++k) {
      const ExtractedNote& n = chords.notes[k];
      const auto pitch = playable_pitch(std::clamp(n.pitch + transpose, 0, 127), fold, map);
      const KeyBinding* binding = pitch ? map.find(*pitch) : nullptr;
      if (!binding) continue;
      const bool melody = k == chord.representative;
      auto same = std::find_if(playable.notes.begin(), playable.notes.end(),
                               [&](const ChordNote& c) { return c.pitch == *pitch; });
      if (same == playable.notes.end()) {
        playable.notes.push_back({*pitch, note_length(n), binding, melody});
      } else {
        same->length = std::max(same->length, note_length(n));
        same->melody = same->melody || melody;
      }
      total = std::max(total, chord.start + note_length(n));
    }
    if (playable.notes.empty()) continue;
    std::sort(playable.notes.begin(), playable.notes.end(),
              [](const ChordNote& a, const ChordNote& b) { return a.pitch > b.pitch; });
    out.push_back(std::move(playable));
  }
  return out;
}

// The notes of one chord that need one register.
struct RegisterGroup {
  ButtonSet buttons;
  std::vector<const ChordNote*> notes;  // pitch down
};

// The melody's register first, then the others by their highest note.
std::vector<RegisterGroup> register_groups(const PlayableChord& chord) {
  std::vector<RegisterGroup> groups;
  for (const ChordNote& n : chord.notes) {
    const ButtonSet set = button_set(n.binding->buttons);
    auto g = std::find_if(groups.begin(), groups.end(),
                          [&](const RegisterGroup& r) { return r.buttons == set; });
    if (g == groups.end())
      groups.push_back({set, {&n}});
    else
      g->notes.push_back(&n);
  }
  std::stable_partition(groups.begin(), groups.end(), [](const RegisterGroup& g) {
    return std::any_of(g.notes.begin(), g.notes.end(),
                       [](const ChordNote* n) { return n->melody; });
  });
  return groups;
}

struct RegisterChange {
  double t;
  std::vector<MouseButton> from, to;
};

// The greedy walk over the chords, in time.
class Planner {
 public:
  // A billionth of a second over the limit is rounding, not lateness.
  explicit Planner(double gap) : gap_(gap), latest_(kMostFramesLate * gap + 1e-9) {}

  void play(const PlayableChord& chord) {
    for (const RegisterGroup& group : register_groups(chord)) play(chord.start, group);
  }

  FrameSchedule finish(double total) &&;

 private:
  void play(double time, const RegisterGroup& group) {
    const bool change = group.buttons != register_;
    // A change goes out after the last note of the register before and a frame ahead of its own.
    const double change_at =
        change ? std::max({last_press_, register_since_, time - gap_, 0.0}) : kNever;
    const double earliest = change ? change_at + gap_ : std::max(time, register_since_ + gap_);
    if (earliest - time > latest_) {
      for (const ChordNote* n : group.notes) drop(time, *n, LossReason::Register);
      return;
    }
    const std::int32_t change_index =
        change ? static_cast<std::int32_t>(changes_.size()) : current_change_;
    double last_press = kNever;
    for (const ChordNote* n : group.notes) {
      const NoteSlot slot = n->binding->slot;
      const std::int32_t previous = on_slot_[slot];
      const double key_ready =
          previous < 0 ? kNever : notes_[static_cast<std::size_t>(previous)].press + 2 * gap_;
      const double press = std::max({time, earliest, key_ready});
      if (press - time > latest_) {
        drop(time, *n, key_ready > earliest ? LossReason::Repeat : LossReason::Register);
        continue;
      }
      if (previous >= 0) {
        double& release = notes_[static_cast<std::size_t>(previous)].release;
        release = std::min(release, press - gap_);
      }
      on_slot_[slot] = static_cast<std::int32_t>(notes_.size());
      notes_.push_back({time, press, press + std::max(long_note_hold(n->length), gap_), n->pitch,
                        slot, n->binding->buttons, n->melody});
      sources_.push_back({change_index, previous});
      last_press = std::max(last_press, press);
    }
    if (last_press == kNever) return;
    if (change) {
      changes_.push_back({change_at, order_, n_buttons(group)});
      register_ = group.buttons;
      order_ = changes_.back().to;
      register_since_ = change_at;
      current_change_ = change_index;
    }
    last_press_ = std::max(last_press_, last_press);
  }

  static std::vector<MouseButton> n_buttons(const RegisterGroup& group) {
    return group.notes.front()->binding->buttons;
  }

  void drop(double time, const ChordNote& n, LossReason reason) {
    dropped_.push_back({time, n.pitch, reason});
  }

  // What each planned note's inputs depend on: the register change in effect and the note
  // before it on its key.
  struct Sources {
    std::int32_t change;
    std::int32_t previous_on_slot;
  };

  double gap_, latest_;
  ButtonSet register_ = 0;
  std::vector<MouseButton> order_;  // the buttons held, in the order pressed
  double register_since_ = kNever;
  double last_press_ = kNever;
  std::int32_t current_change_ = -1;
  std::array<std::int32_t, 9> on_slot_ = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::vector<PlannedNote> notes_;
  std::vector<Sources> sources_;
  std::vector<RegisterChange> changes_;
  std::vector<DroppedNote> dropped_;
};

FrameSchedule Planner::finish(double total) && {
  // Every input with its place in time: at one instant releases go first, then presses, then the
  // buttons, so that a change never precedes the last note of the register before it.
  struct Entry {
    double t;
    int order;
    TimedInput input;
  };
  std::vector<Entry> entries;
  std::vector<std::size_t> change_last(changes_.size()), down(notes_.size()), up(notes_.size());
  using Kind = TimedInput::Kind;
  for (std::size_t c = 0; c < changes_.size(); ++c) {
    const RegisterChange& change = changes_[c];
    for (MouseButton b : change.from)
      if (std::find(change.to.begin(), change.to.end(), b) == change.to.end())
        entries.push_back({change.t, 2, {change.t, Kind::ButtonUp, static_cast<std::uint8_t>(b)}});
    for (MouseButton b : change.to)
      if (std::find(change.from.begin(), change.from.end(), b) == change.from.end())
        entries.push_back(
            {change.t, 2, {change.t, Kind::ButtonDown, static_cast<std::uint8_t>(b)}});
  }
  for (const PlannedNote& n : notes_) {
    entries.push_back({n.press, 1, {n.press, Kind::KeyDown, n.slot}});
    entries.push_back({n.release, 0, {n.release, Kind::KeyUp, n.slot}});
  }
  std::vector<std::size_t> order(entries.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return entries[a].t != entries[b].t ? entries[a].t < entries[b].t
                                        : entries[a].order < entries[b].order;
  });
  // Where each change's last button and each note's press and release went.
  std::vector<std::size_t> position(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) position[order[i]] = i;
  std::size_t e = 0;
  for (std::size_t c = 0; c < changes_.size(); ++c) {
    const RegisterChange& change = changes_[c];
    std::size_t buttons = 0;
    for (MouseButton b : change.from)
      buttons += std::find(change.to.begin(), change.to.end(), b) == change.to.end();
    for (MouseButton b : change.to)
      buttons += std::find(change.from.begin(), change.from.end(), b) == change.from.end();
    change_last[c] = position[e + buttons - 1];
    e += buttons;
  }
  for (std::size_t n = 0; n < notes_.size(); ++n) {
    down[n] = position[e++];
    up[n] = position[e++];
  }

  FrameSchedule out;
  out.inputs.reserve(order.size());
  for (std::size_t i : order) out.inputs.push_back(entries[i].input);
  for (std::size_t n = 0; n < notes_.size(); ++n) {
    const Sources& s = sources_[n];
    std::int32_t after = -1;
    double after_t = kNever;
    if (s.change >= 0) {
      after = static_cast<std::int32_t>(change_last[static_cast<std::size_t>(s.change)]);
      after_t = changes_[static_cast<std::size_t>(s.change)].t;
    }
    if (s.previous_on_slot >= 0 &&
        notes_[static_cast<std::size_t>(s.previous_on_slot)].release > after_t)
      after = static_cast<std::int32_t>(up[static_cast<std::size_t>(s.previous_on_slot)]);
    out.inputs[down[n]].after = after;
    out.inputs[up[n]].after = static_cast<std::int32_t>(down[n]);
    total = std::max(total, notes_[n].release);
  }
  std::stable_sort(notes_.begin(), notes_.end(),
                   [](const PlannedNote& a, const PlannedNote& b) { return a.press < b.press; });
  std::stable_sort(dropped_.begin(), dropped_.end(),
                   [](const DroppedNote& a, const DroppedNote& b) { return a.time < b.time; });
  out.notes = std::move(notes_);
  out.dropped = std::move(dropped_);
  out.total = total;
  out.gap = gap_;
  return out;
}

}  // namespace

double frame_gap(double frame_rate) { return 1.0 / frame_rate + kFrameMargin; }

bool is_valid_frame_rate(double frame_rate) {
  return frame_rate == 0 || (frame_rate >= 1 && frame_rate <= kHighestFrameRate);
}

Result<FrameSchedule> build_frame_schedule(const std::vector<ExtractedNote>& notes,
                                           const PerformanceOptions& options,
                                           const HarmonicaKeyMap& map, double frame_rate,
                                           double speed) {
  return build_frame_schedule(gather_chords(notes), options, map, frame_rate, speed);
}

Result<FrameSchedule> build_frame_schedule(const Chords& notes, const PerformanceOptions& options,
                                           const HarmonicaKeyMap& map, double frame_rate,
                                           double speed) {
  if (!(frame_rate > 0) || !is_valid_frame_rate(frame_rate)) return Error{kBadFrameRate};
  double total = 0;
  std::vector<PlayableChord> chords = playable_chords(notes, options, map, total);
  if (chords.empty()) return Error{kNoPlayableNotes};
  double offset = 0;
  if (const auto window = cut_window(options, total)) {
    const auto [lo, hi] = *window;
    std::erase_if(chords, [&](const PlayableChord& c) { return c.start < lo || c.start >= hi; });
    if (chords.empty()) return Error{kNoNotesInRange};
    for (PlayableChord& c : chords) c.start -= lo;
    offset = lo;
    total = hi - lo;
  }
  Planner planner(frame_gap(frame_rate) * speed);
  for (const PlayableChord& chord : chords) planner.play(chord);
  FrameSchedule schedule = std::move(planner).finish(total);
  schedule.offset = offset;
  return schedule;
}

InputTimeline frame_timeline(const FrameSchedule& schedule, double speed) {
  InputTimeline out;
  for (const PlannedNote& n : schedule.notes)
    out.strokes.push_back({n.press / speed, n.release / speed, n.slot, button_set(n.buttons)});
  ButtonSet held = 0;
  for (const TimedInput& in : schedule.inputs) {
    const auto bit = static_cast<ButtonSet>(1u << in.code);
    if (in.kind == TimedInput::Kind::ButtonDown)
      held = static_cast<ButtonSet>(held | bit);
    else if (in.kind == TimedInput::Kind::ButtonUp)
      held = static_cast<ButtonSet>(held & ~bit);
    else
      continue;
    out.buttons.push_back({in.t / speed, held});
  }
  return out;
}

}  // namespace korrin::harmonica
