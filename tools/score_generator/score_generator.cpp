#include "score_generator.h"

#include <algorithm>
#include <vector>

namespace korrin::tools {
namespace {

// splitmix64: the same numbers on every platform and standard library, unlike <random>'s
// distributions.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t state_;
};

smf::OwnedEvent meta(std::uint8_t type, std::vector<std::uint8_t> payload) {
  return {0, smf::EventKind::Meta, type, 0, 0, std::move(payload)};
}

smf::OwnedEvent channel(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  return {0, smf::EventKind::Channel, status, data1, data2, {}};
}

// One voice: a random walk around a centre pitch, onsets on an eighth-note grid, a chord now and
// then, lengths that sometimes overlap the next onset.
std::vector<smf::OwnedEvent> note_track(std::size_t notes, int index, std::uint16_t tpq, Rng& rng) {
  const std::uint8_t ch = static_cast<std::uint8_t>(index % 15 < 9 ? index % 15 : index % 15 + 1);
  // Half the tracks close notes with note-on velocity 0, so running status spans whole tracks.
  const bool zero_velocity_off = index % 2 == 0;
  const int centre = 48 + (index * 7) % 36;
  const std::uint32_t eighth = tpq / 2;

  // Events go in by onset, so at one tick a note-off comes before the note-on that re-strikes
  // its key.
  std::vector<smf::TimedEvent> timed;
  timed.reserve(2 * notes + 2);
  timed.push_back({0, channel(static_cast<std::uint8_t>(0xC0 | ch),
                              static_cast<std::uint8_t>(index % 128), 0)});
  int pitch = centre;
  std::uint32_t tick = 0;
  for (std::size_t made = 0; made < notes;) {
    pitch = std::clamp(pitch + rng.below(9) - 4, centre - 12, centre + 12);
    const int chord = rng.below(4) == 0 ? 1 + rng.below(3) : 1;
    for (int k = 0; k < chord && made < notes; ++k, ++made) {
      const auto key = static_cast<std::uint8_t>(std::clamp(pitch - 4 * k, 0, 127));
      const auto velocity = static_cast<std::uint8_t>(40 + rng.below(80));
      const std::uint32_t length = eighth * static_cast<std::uint32_t>(1 + rng.below(4));
      timed.push_back({tick, channel(static_cast<std::uint8_t>(0x90 | ch), key, velocity)});
      timed.push_back({tick + length,
                       zero_velocity_off ? channel(static_cast<std::uint8_t>(0x90 | ch), key, 0)
                                         : channel(static_cast<std::uint8_t>(0x80 | ch), key, 64)});
    }
    tick += eighth * static_cast<std::uint32_t>(1 + rng.below(2));
  }
  return smf::with_deltas(std::move(timed));
}

// A tempo change every four bars, between 60 and 180 beats per minute.
std::vector<smf::OwnedEvent> tempo_track(std::uint32_t last_tick, std::uint16_t tpq, Rng& rng) {
  std::vector<smf::OwnedEvent> events{meta(smf::kMetaTrackName, {'T', 'e', 'm', 'p', 'o'})};
  const std::uint32_t every = 16u * tpq;
  for (std::uint32_t tick = 0; tick <= last_tick; tick += every) {
    const std::uint32_t tempo = 333333 + static_cast<std::uint32_t>(rng.below(666667));
    smf::OwnedEvent e = smf::tempo_event(tempo);
    e.delta = tick == 0 ? 0 : every;
    events.push_back(std::move(e));
  }
  return events;
}

std::uint32_t last_tick(const std::vector<smf::OwnedEvent>& events) {
  std::uint32_t tick = 0;
  for (const auto& e : events) tick += e.delta;
  return tick;
}

}  // namespace

smf::File generate_score(const ScoreShape& shape) {
  Rng rng(shape.seed);
  smf::File file;
  file.header.format = 1;
  file.header.division.ticks_per_quarter = shape.ticks_per_quarter;
  const std::uint16_t tracks = std::max<std::uint16_t>(shape.note_tracks, 1);
  file.tracks.emplace_back();
  std::uint32_t end = 0;
  for (std::uint16_t t = 0; t < tracks; ++t) {
    const std::size_t share = shape.notes / tracks + (t < shape.notes % tracks ? 1 : 0);
    file.tracks.push_back(note_track(share, t, shape.ticks_per_quarter, rng));
    end = std::max(end, last_tick(file.tracks.back()));
  }
  file.tracks[0] = tempo_track(end, shape.ticks_per_quarter, rng);
  return file;
}

}  // namespace korrin::tools
