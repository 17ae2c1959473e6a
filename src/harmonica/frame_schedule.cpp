/*
 * Turns a score's chords into timed key and button inputs spaced so that each frame the game reads
 * can tell them apart. playable_chords maps the notes to keys and groups each chord by register,
 * Planner walks the chords in time and fixes presses, releases and register changes, and finish
 * merges these into one ordered input list with dependencies. Chords must reach the planner in
 * time order, since each decision builds on the last press, the current register and the last note
 * on each key. Planning runs in score seconds; frame_timeline divides by the speed to get real
 * time.
 */
#include "harmonica/frame_schedule.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace korrin::harmonica {
namespace {

// Minus infinity lets a time that does not apply drop out of a max.
constexpr double kNever = -std::numeric_limits<double>::infinity();
const std::vector<MouseButton> kNoButtons;

// A note of a chord as the key map plays it.
struct ChordNote {
  double length;
  const KeyBinding* binding;
  std::uint8_t pitch;
  ButtonSet register_;
  bool melody;
  std::uint8_t turn;  // where its register comes in the chord, 0 first
};

// The indices point into the flat note list, so chords can be erased or shifted in time while that
// list stays as it is.
struct PlayableChord {
  double start;
  std::uint32_t first, count;  // its notes in the flat list
};

// Every chord's notes that the key map plays, one per pitch (the longest), in one flat list:
// each chord's notes by the turn of their register (the melody's first, then the others by their
// highest note) and by pitch down within it. `total` is the time the last of them ends.
struct PlayableChords {
  std::vector<ChordNote> notes;
  std::vector<PlayableChord> chords;
};

// Score pitches must be below 128, as they index the tables directly. The binding pointers must
// stay valid until the planner has finished, because register changes keep pointers to the
// bindings' button lists.
PlayableChords playable_chords(const Chords& chords, const PerformanceOptions& options,
                               const HarmonicaKeyMap& map, double& total) {
  const int transpose = chosen_transpose(options);
  const bool fold = options.octave_fold.value_or(true);
  // Each pitch's binding under these options, worked out once.
  std::array<const KeyBinding*, 128> bindings{};
  std::array<std::uint8_t, 128> played{};
  for (int p = 0; p < 128; ++p) {
    // Transposing clamps at the ends of the pitch range, and folding can bring two score pitches
    // to one played pitch; the chord loop below merges those.
    const auto pitch = playable_pitch(std::clamp(p + transpose, 0, 127), fold, map);
    if (!pitch) continue;
    bindings[static_cast<std::size_t>(p)] = map.find(*pitch);
    played[static_cast<std::size_t>(p)] = *pitch;
  }
  PlayableChords out;
  out.notes.reserve(chords.notes.size());
  std::array<std::int32_t, 128> at_pitch;  // where a pitch already is in the chord
  at_pitch.fill(-1);
  for (const Chord& chord : chords.chords) {
    const auto first = static_cast<std::uint32_t>(out.notes.size());
    for (std::size_t k = chord.first; k < chord.first + chord.count; ++k) {
      const ExtractedNote& n = chords.notes[k];
      const KeyBinding* binding = bindings[n.pitch];
      if (!binding) continue;
      const std::uint8_t pitch = played[n.pitch];
      const bool melody = k == chord.representative;
      // Counted before duplicates are merged, so the total covers the longest note of each pitch.
      total = std::max(total, chord.start + note_length(n));
      if (at_pitch[pitch] >= 0) {
        ChordNote& same = out.notes[static_cast<std::size_t>(at_pitch[pitch])];
        same.length = std::max(same.length, note_length(n));
        same.melody = same.melody || melody;
        continue;
      }
      at_pitch[pitch] = static_cast<std::int32_t>(out.notes.size());
      out.notes.push_back(
          {note_length(n), binding, pitch, button_set(binding->buttons), melody, 0});
    }
    const auto begin = out.notes.begin() + first;
    // Clears just the entries this chord used, which leaves the table all -1 for the next chord.
    for (auto it = begin; it != out.notes.end(); ++it) at_pitch[it->pitch] = -1;
    if (begin == out.notes.end()) continue;
    std::sort(begin, out.notes.end(),
              [](const ChordNote& a, const ChordNote& b) { return a.pitch > b.pitch; });
    // Indexed by button set, so a register may use only bits 0 to 2.
    std::array<std::uint8_t, 8> turn;
    turn.fill(0xFF);
    std::uint8_t next = 0;
    // If the melody note is not playable, no register is marked here and the one with the highest
    // note goes first.
    for (auto it = begin; it != out.notes.end(); ++it)
      if (it->melody) turn[it->register_] = next++;
    for (auto it = begin; it != out.notes.end(); ++it)
      if (turn[it->register_] == 0xFF) turn[it->register_] = next++;
    for (auto it = begin; it != out.notes.end(); ++it) it->turn = turn[it->register_];
    // A stable sort keeps pitch descending within a register. Pitches 79 and 72 in register 1 with
    // the melody 76 in register 0 come out as 76, 79, 72.
    std::stable_sort(begin, out.notes.end(),
                     [](const ChordNote& a, const ChordNote& b) { return a.turn < b.turn; });
    out.chords.push_back(
        {chord.start, first, static_cast<std::uint32_t>(out.notes.size()) - first});
  }
  return out;
}

struct RegisterChange {
  double t;
  const std::vector<MouseButton>* from;  // the buttons held before, in the order pressed
  const std::vector<MouseButton>* to;
};

// The greedy walk over the chords, in time.
class Planner {
 public:
  // A billionth of a second over the limit is rounding, not lateness.
  explicit Planner(double gap) : gap_(gap), latest_(kMostFramesLate * gap + 1e-9) {}

  // Each run of equal turn is one register, played as a group. Later groups see the presses of
  // earlier ones through last_press_, which is what spreads a chord over frames.
  void play(const PlayableChords& all, const PlayableChord& chord) {
    const ChordNote* notes = all.notes.data() + chord.first;
    for (std::uint32_t begin = 0, end = 0; begin < chord.count; begin = end) {
      while (end < chord.count && notes[end].turn == notes[begin].turn) ++end;
      play(chord.start, notes + begin, notes + end);
    }
  }

  FrameSchedule finish(double total) &&;

 private:
  // The notes of one register of a chord.
  void play(double time, const ChordNote* group, const ChordNote* group_end) {
    const ButtonSet buttons = group->register_;
    const bool change = buttons != register_;
    // A change goes out after the last note of the register before and a frame ahead of its own.
    const double change_at =
        change ? std::max({last_press_, register_since_, time - gap_, 0.0}) : kNever;
    // Even without a change, the notes must wait until a gap after the change that brought this
    // register in.
    const double earliest = change ? change_at + gap_ : std::max(time, register_since_ + gap_);
    if (earliest - time > latest_) {
      for (const ChordNote* n = group; n != group_end; ++n) drop(time, *n, LossReason::Register);
      return;
    }
    // The index the change will get if it is kept; it is pushed below, after the notes that refer
    // to it.
    const std::int32_t change_index =
        change ? static_cast<std::int32_t>(changes_.size()) : current_change_;
    double last_press = kNever;
    for (const ChordNote* n = group; n != group_end; ++n) {
      const NoteSlot slot = n->binding->slot;
      const std::int32_t previous = on_slot_[slot];
      // Two gaps: one for the key to be held, one for it to be up. A key pressed at 1.0 with a gap
      // of 0.023 can strike again at 1.046.
      const double key_ready =
          previous < 0 ? kNever : notes_[static_cast<std::size_t>(previous)].press + 2 * gap_;
      const double press = std::max({time, earliest, key_ready});
      if (press - time > latest_) {
        // The longer of the two waits gives the reason.
        drop(time, *n, key_ready > earliest ? LossReason::Repeat : LossReason::Register);
        continue;
      }
      if (previous >= 0) {
        double& release = notes_[static_cast<std::size_t>(previous)].release;
        // Shortens the previous note so the key is up for a gap before this press. As this press
        // is at least two gaps after the previous one, that note still keeps a full gap of hold.
        release = std::min(release, press - gap_);
      }
      on_slot_[slot] = static_cast<std::int32_t>(notes_.size());
      notes_.push_back({time, press, press + std::max(long_note_hold(n->length), gap_), n->pitch,
                        slot, buttons, n->melody});
      // sources_ runs parallel to notes_, so the two must grow together and notes_ must not be
      // reordered before finish has read both.
      sources_.push_back({change_index, previous});
      last_press = std::max(last_press, press);
    }
    // When every note of the group was dropped, the change is not sent, and the register state
    // stays as it was for the next group.
    if (last_press == kNever) return;
    if (change) {
      changes_.push_back({change_at, order_, &group->binding->buttons});
      register_ = buttons;
      // Copies the pointer to the map's button list, not a pointer into changes_, which may move
      // as it grows.
      order_ = changes_.back().to;
      register_since_ = change_at;
      current_change_ = change_index;
    }
    last_press_ = std::max(last_press_, last_press);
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
  const std::vector<MouseButton>* order_ = &kNoButtons;  // the buttons held, in the order pressed
  double register_since_ = kNever;
  double last_press_ = kNever;
  std::int32_t current_change_ = -1;
  std::array<std::int32_t, 9> on_slot_ = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::vector<PlannedNote> notes_;
  std::vector<Sources> sources_;
  std::vector<RegisterChange> changes_;
  std::vector<DroppedNote> dropped_;
};

// Runs on an expiring planner, because the plan's notes are moved out of it.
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
    const ButtonSet from = button_set(*change.from), to = button_set(*change.to);
    std::size_t& last = change_last[c];
    // Buttons shared by both registers stay down. The two sets differ, so at least one entry is
    // made, and last ends on the final one.
    for (MouseButton b : *change.from)
      if (!(to >> static_cast<int>(b) & 1)) {
        last = entries.size();
        entries.push_back({change.t, 2, {change.t, Kind::ButtonUp, static_cast<std::uint8_t>(b)}});
      }
    for (MouseButton b : *change.to)
      if (!(from >> static_cast<int>(b) & 1)) {
        last = entries.size();
        entries.push_back(
            {change.t, 2, {change.t, Kind::ButtonDown, static_cast<std::uint8_t>(b)}});
      }
  }
  const std::size_t first_note_entry = entries.size();
  for (const PlannedNote& n : notes_) {
    // The press must be pushed before the release: the loop that fills down and up reads the
    // entries back in such pairs.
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
  // Inverts the sort: order says which entry sits at a place, position says at which place an
  // entry ended up.
  for (std::size_t i = 0; i < order.size(); ++i) position[order[i]] = i;
  for (std::size_t& last : change_last) last = position[last];
  std::size_t e = first_note_entry;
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
    // The note follows the later of its register change and the previous release of its key. If
    // both fall at the same time the change is kept, since buttons sort after releases and so go
    // out later.
    if (s.change >= 0) {
      after = static_cast<std::int32_t>(change_last[static_cast<std::size_t>(s.change)]);
      after_t = changes_[static_cast<std::size_t>(s.change)].t;
    }
    if (s.previous_on_slot >= 0 &&
        notes_[static_cast<std::size_t>(s.previous_on_slot)].release > after_t)
      after = static_cast<std::int32_t>(up[static_cast<std::size_t>(s.previous_on_slot)]);
    out.inputs[down[n]].after = after;
    out.inputs[up[n]].after = static_cast<std::int32_t>(down[n]);
    // Late or long notes can end after the total passed in, so it is stretched to cover them.
    total = std::max(total, notes_[n].release);
  }
  // Only now may the notes be reordered, since sources_, down and up go by their planning order.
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

// At 50 frames per second this is 0.02 + 0.003 = 0.023 seconds.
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
  // Zero passes is_valid_frame_rate as "no frame rule", but a plan needs a real rate. The negated
  // comparison also turns away NaN.
  if (!(frame_rate > 0) || !is_valid_frame_rate(frame_rate)) return Error{kBadFrameRate};
  double total = 0;
  PlayableChords playable = playable_chords(notes, options, map, total);
  auto& chords = playable.chords;
  if (chords.empty()) return Error{kNoPlayableNotes};
  double offset = 0;
  if (const auto window = cut_window(options, total)) {
    const auto [lo, hi] = *window;
    // The window is half open: a chord starting at lo stays, one starting at hi goes. With a
    // window of 10 to 20, a chord at 12.5 moves to 2.5 and the total becomes 10.
    std::erase_if(chords, [&](const PlayableChord& c) { return c.start < lo || c.start >= hi; });
    if (chords.empty()) return Error{kNoNotesInRange};
    for (PlayableChord& c : chords) c.start -= lo;
    offset = lo;
    total = hi - lo;
  }
  // The gap is real time, so it is scaled to score time: at speed 2, 0.023 real seconds are 0.046
  // seconds of score.
  Planner planner(frame_gap(frame_rate) * speed);
  for (const PlayableChord& chord : chords) planner.play(playable, chord);
  FrameSchedule schedule = std::move(planner).finish(total);
  schedule.offset = offset;
  return schedule;
}

InputTimeline frame_timeline(const FrameSchedule& schedule, double speed) {
  InputTimeline out;
  for (const PlannedNote& n : schedule.notes)
    out.strokes.push_back({n.press / speed, n.release / speed, n.slot, n.buttons});
  // Rebuilds the held set by replaying the button inputs in order, adding a state after each one.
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
