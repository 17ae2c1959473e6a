/*
 * Turns notes timed in seconds into the bytes of a one-track MIDI file. Each note becomes an on
 * and an off event at absolute ticks; these are sorted, placed after the optional title and the
 * tempo, and handed to smf::with_deltas and smf::write_file. Out-of-range pitch, velocity and
 * tempo are clamped, while an empty note list is an error.
 */
#include "harmonica/score_midi_writer.h"

#include <algorithm>
#include <cmath>

#include "harmonica/smf.h"

namespace korrin::harmonica {
namespace {

constexpr std::uint32_t kMaxTick = 0xFFFFFFFF;

// Ticks are seconds times quarters per second times ticks per quarter: 1.5 s at 480 ticks and
// tempo 500000 gives 1440.
std::uint32_t to_tick(double seconds, double ticks_per_quarter, double tempo) {
  const double t = std::round(std::max(seconds, 0.0) * ticks_per_quarter * 1000000.0 / tempo);
  // Written as a negation so that NaN also ends up at 0.
  if (!(t > 0)) return 0;
  // Converting a double beyond the integer's range is undefined, so it is capped before the cast.
  return t >= kMaxTick ? kMaxTick : static_cast<std::uint32_t>(t);
}

struct NoteEvent {
  std::uint32_t tick;
  bool on;
  std::uint8_t key;
  std::uint8_t velocity;
};

}  // namespace

Result<std::vector<std::uint8_t>> write_score_midi(const std::vector<ExtractedNote>& notes,
                                                   std::uint16_t ticks_per_quarter,
                                                   std::uint32_t tempo,
                                                   const std::optional<std::string>& title) {
  if (notes.empty()) return Error{kNothingToUpload};
  // The lower bound prevents a division by zero in to_tick; the upper one is the largest value
  // three tempo bytes hold.
  tempo = std::clamp<std::uint32_t>(tempo, 1, kMaxTempo);

  std::vector<NoteEvent> events;
  events.reserve(notes.size() * 2);
  for (const auto& n : notes) {
    const std::uint32_t on = to_tick(n.start, ticks_per_quarter, tempo);
    std::uint32_t off = to_tick(n.end, ticks_per_quarter, tempo);
    // Keeps a very short note at least one tick long: on and off both at 1440 become 1440 and
    // 1441. The kMaxTick case stops the addition from wrapping to 0.
    off = std::max(off, on == kMaxTick ? kMaxTick : on + 1);
    const auto key = std::min<std::uint8_t>(n.pitch, 127);
    // A note-on with velocity 0 means note-off in MIDI, so 0 is raised to 1.
    const auto velocity =
        n.velocity == 0 ? std::uint8_t{1} : std::min<std::uint8_t>(n.velocity, 127);
    events.push_back({on, true, key, velocity});
    events.push_back({off, false, key, 0});
  }
  std::stable_sort(events.begin(), events.end(), [](const NoteEvent& a, const NoteEvent& b) {
    if (a.tick != b.tick) return a.tick < b.tick;
    // Offs go before ons on the same tick, so a repeated key is released before it is struck
    // again; otherwise the first note's off would cut the second.
    if (a.on != b.on) return !a.on;
    return a.key < b.key;
  });

  std::vector<smf::TimedEvent> timed;
  timed.reserve(events.size() + 2);
  if (title) {
    timed.push_back({0,
                     {0, smf::EventKind::Meta, smf::kMetaTrackName, 0, 0,
                      std::vector<std::uint8_t>(title->begin(), title->end())}});
  }
  timed.push_back({0, smf::tempo_event(tempo)});
  for (const auto& e : events) {
    timed.push_back(
        {e.tick,
         {0, smf::EventKind::Channel, e.on ? smf::kNoteOn : smf::kNoteOff, e.key, e.velocity, {}}});
  }
  smf::File file;
  file.header.format = 0;
  // The top bit of this field marks a time-code division, and write_file refuses a value that has
  // it set.
  file.header.division.ticks_per_quarter = ticks_per_quarter & 0x7FFF;
  auto& track = file.tracks.emplace_back(smf::with_deltas(std::move(timed)));
  // A delta holds 28 bits: at an extreme tempo the far ticks wrap instead of failing the export.
  for (smf::OwnedEvent& e : track) e.delta &= 0x0FFFFFFF;
  track.push_back({0, smf::EventKind::Meta, smf::kMetaEndOfTrack, 0, 0, {}});
  auto bytes = smf::write_file(file);
  if (!bytes) return Error{"写出 MIDI 失败: " + bytes.error()};
  return bytes;
}

}  // namespace korrin::harmonica
