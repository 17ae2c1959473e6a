#pragma once
// Our Standard MIDI File codec.
//
// Reading is done in two layers so that the hot path allocates nothing per event:
//   read_layout() checks the chunk structure and returns views of the track chunks;
//   TrackReader decodes the events of one track chunk, one at a time, as views into the buffer.
// read_file() builds the owned, editable form on top of them; write_file() encodes it.
//
// What the reader rejects (with a description that names the byte offset):
//   - a buffer that does not start with an "MThd" chunk, or a header chunk shorter than 6 bytes;
//   - a chunk header cut off by the end of the buffer, or a chunk whose length runs past it;
//   - inside a track: a variable-length quantity longer than 4 bytes or cut off, a data byte
//     where no running status is in effect, a status byte where a data byte is due, a meta,
//     sysex or escape length that runs past the chunk, a tempo meta event whose length is not 3,
//     a system common or real-time status byte (0xF1..0xF6, 0xF8..0xFE), and an event cut off by
//     the end of the chunk.
// What it accepts because it is merely unusual:
//   - a track without an end-of-track event (the chunk's end closes it);
//   - bytes after an end-of-track event inside its chunk (ignored);
//   - chunks of unknown type (skipped), and a track count in the header that differs from the
//     number of track chunks present (the chunks present are the tracks);
//   - a header chunk longer than 6 bytes (the rest is skipped);
//   - running status carried across meta and sysex events, as many writers assume.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"

namespace korrin::smf {

using Bytes = std::span<const std::uint8_t>;

struct Division {
  bool smpte = false;
  std::uint16_t ticks_per_quarter = 0;  // metrical: 15 bits
  std::int8_t smpte_format = 0;         // time-code: negative frames per second
  std::uint8_t ticks_per_frame = 0;
};

struct Header {
  std::uint16_t format = 0;
  std::uint16_t declared_tracks = 0;
  Division division;
};

enum class EventKind : std::uint8_t { Channel, Meta, Sysex, Escape };

inline constexpr std::uint8_t kMetaTrackName = 0x03;
inline constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
inline constexpr std::uint8_t kMetaTempo = 0x51;
inline constexpr std::uint8_t kNoteOff = 0x80;
inline constexpr std::uint8_t kNoteOn = 0x90;

struct Event {
  std::uint32_t delta = 0;  // 28 bits
  EventKind kind = EventKind::Channel;
  // Channel: the status byte (message type in the high nibble, channel in the low one).
  // Meta: the meta type. Sysex: 0xF0. Escape: 0xF7.
  std::uint8_t status = 0;
  std::uint8_t data1 = 0;  // channel messages only
  std::uint8_t data2 = 0;  // channel messages with two data bytes only
  Bytes payload;           // meta, sysex and escape data

  std::uint8_t type() const { return status & 0xF0; }
  std::uint8_t channel() const { return status & 0x0F; }
  std::uint32_t tempo() const {  // only for a tempo meta event, whose length is checked
    return std::uint32_t{payload[0]} << 16 | std::uint32_t{payload[1]} << 8 | payload[2];
  }
};

struct Layout {
  Header header;
  std::vector<Bytes> tracks;               // the data of each "MTrk" chunk, in file order
  std::vector<std::size_t> track_offsets;  // where each track's data starts in the buffer
};

Result<Layout> read_layout(Bytes bytes);

// Number of data bytes that follow a channel status byte.
inline int channel_data_length(std::uint8_t status) {
  const std::uint8_t type = status & 0xF0;
  return (type == 0xC0 || type == 0xD0) ? 1 : 2;
}

class TrackReader {
 public:
  TrackReader(Bytes data, std::size_t file_offset) : data_(data), base_(file_offset) {}

  // Decodes the next event into `event`. Returns false at the end of the track, or on a
  // malformed event, in which case error() describes it.
  bool next(Event& event) {
    // Most events of a score are two-byte channel messages after a delta of one or two bytes.
    // Those are decoded here, inline in the caller's loop; everything else (and every error)
    // goes the general way.
    if (!ended_ && data_.size() - pos_ >= 5) {
      const std::uint8_t* p = data_.data() + pos_;
      const bool long_delta = p[0] & 0x80;
      const std::uint32_t delta = long_delta ? (p[0] & 0x7Fu) << 7 | p[1] : p[0];
      const std::uint8_t* s = p + 1 + long_delta;
      const bool has_status = s[0] & 0x80;
      const std::uint8_t status = has_status ? s[0] : running_;
      const std::uint8_t* d = s + has_status;
      if (!(long_delta && (p[1] & 0x80)) && status >= 0x80 && status < 0xF0 &&
          channel_data_length(status) == 2 && !((d[0] | d[1]) & 0x80)) {
        event.delta = delta;
        event.kind = EventKind::Channel;
        event.status = running_ = status;
        event.data1 = d[0];
        event.data2 = d[1];
        event.payload = {};
        pos_ = static_cast<std::size_t>(d + 2 - data_.data());
        return true;
      }
    }
    return next_in_general(event);
  }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  bool next_in_general(Event& event);
  bool fail(std::string what);
  bool read_vlq(std::uint32_t& out);

  Bytes data_;
  std::size_t base_;
  std::size_t pos_ = 0;
  std::uint8_t running_ = 0;
  bool ended_ = false;
  std::string error_;
};

// The owned form, for writing and for whole-file inspection.
struct OwnedEvent {
  std::uint32_t delta = 0;
  EventKind kind = EventKind::Channel;
  std::uint8_t status = 0;
  std::uint8_t data1 = 0;
  std::uint8_t data2 = 0;
  std::vector<std::uint8_t> payload;

  bool operator==(const OwnedEvent&) const = default;
};

struct File {
  Header header;
  std::vector<std::vector<OwnedEvent>> tracks;
};

Result<File> read_file(Bytes bytes);

// An event placed at an absolute tick, before the deltas between events are known.
struct TimedEvent {
  std::uint32_t tick = 0;
  OwnedEvent event;
};

// Orders the events by tick, keeping the given order among events of one tick, and gives each
// event its delta from the one before.
std::vector<OwnedEvent> with_deltas(std::vector<TimedEvent> timed);

// A tempo meta event of `microseconds_per_quarter` (the low 24 bits), at delta 0.
OwnedEvent tempo_event(std::uint32_t microseconds_per_quarter);

// Encodes a file with running status for consecutive channel messages of one status byte.
// An end-of-track event is appended to a track that lacks one. Fails on a value the format
// cannot hold (a delta beyond 28 bits, a data byte above 127, more than 65535 tracks).
Result<std::vector<std::uint8_t>> write_file(const File& file);

}  // namespace korrin::smf
