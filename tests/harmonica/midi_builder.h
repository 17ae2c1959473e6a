/*
 * Test code chains calls on a TrackBuilder, and midi_bytes() turns the finished builders into the
 * bytes of a file. The builder stores absolute ticks; build() converts them to the deltas the
 * format needs. Ticks need not rise from call to call, so a note can be added whole before an
 * event that comes earlier.
 */
#pragma once
// Builds small Standard MIDI Files for tests: events at absolute ticks, in the order added.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "harmonica/smf.h"

namespace korrin::test {

class TrackBuilder {
 public:
  TrackBuilder& on(std::uint32_t tick, std::uint8_t key, std::uint8_t velocity = 100,
                   std::uint8_t channel = 0) {
    // The channel fills the low four bits, so it must be 0 to 15; channel 9 gives 0x99.
    return channel_event(tick, static_cast<std::uint8_t>(0x90 | channel), key, velocity);
  }
  TrackBuilder& off(std::uint32_t tick, std::uint8_t key, std::uint8_t channel = 0) {
    return channel_event(tick, static_cast<std::uint8_t>(0x80 | channel), key, 0);
  }
  TrackBuilder& note(std::uint32_t from, std::uint32_t to, std::uint8_t key,
                     std::uint8_t velocity = 100, std::uint8_t channel = 0) {
    return on(from, key, velocity, channel).off(to, key, channel);
  }
  TrackBuilder& channel_event(std::uint32_t tick, std::uint8_t status, std::uint8_t d1,
                              std::uint8_t d2) {
    // The inner 0 is a placeholder delta, since the real one depends on the neighbouring events.
    events_.push_back({tick, {0, smf::EventKind::Channel, status, d1, d2, {}}});
    return *this;
  }
  TrackBuilder& tempo(std::uint32_t tick, std::uint32_t us) {
    events_.push_back({tick, smf::tempo_event(us)});
    return *this;
  }
  TrackBuilder& name(std::uint32_t tick, const std::string& text) {
    // Bytes are copied as they are, so tests can pass control characters and invalid UTF-8.
    return meta(tick, smf::kMetaTrackName, std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  TrackBuilder& meta(std::uint32_t tick, std::uint8_t type, std::vector<std::uint8_t> data) {
    events_.push_back({tick, {0, smf::EventKind::Meta, type, 0, 0, std::move(data)}});
    return *this;
  }

  std::vector<smf::OwnedEvent> build() const { return smf::with_deltas(events_); }

 private:
  std::vector<smf::TimedEvent> events_;
};

inline std::vector<std::uint8_t> midi_bytes(std::initializer_list<TrackBuilder> tracks,
                                            std::uint16_t ticks_per_quarter = 480) {
  smf::File file;
  // Format 0 holds a single track, so more than one needs format 1.
  file.header.format = tracks.size() > 1 ? 1 : 0;
  file.header.division.ticks_per_quarter = ticks_per_quarter;
  for (const auto& t : tracks) file.tracks.push_back(t.build());
  return smf::write_file(file).value();
}

inline std::vector<std::uint8_t> bytes_of(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

}  // namespace korrin::test
