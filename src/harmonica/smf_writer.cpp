/*
 * Encodes a File into MIDI bytes and helps callers build its events. write_file emits the header,
 * then for each track a chunk header with a zero length, the events from encode_track, and finally
 * the real length patched in. with_deltas and tempo_event prepare events beforehand. The first
 * value that does not fit the format ends the encoding with an error, and the partial output is
 * dropped.
 */
#include <algorithm>
#include <string>

#include "harmonica/smf.h"

namespace korrin::smf {
namespace {

constexpr std::uint32_t kMaxVlq = 0x0FFFFFFF;

// Splits off seven-bit groups from the low end, then emits them in reverse: 480 is stored as 0x60,
// 0x83 and written as 0x83 0x60. Zero still writes one byte. The buffer holds four groups, so
// callers must check against kMaxVlq first.
void put_vlq(std::vector<std::uint8_t>& out, std::uint32_t v) {
  std::uint8_t buf[4];
  int n = 0;
  buf[n++] = v & 0x7F;
  while (v >>= 7) buf[n++] = static_cast<std::uint8_t>(0x80 | (v & 0x7F));
  while (n) out.push_back(buf[--n]);
}

// Writes the lowest `bytes` bytes, high byte first: 480 in two bytes is 0x01 0xE0.
void put_be(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Appends to `out` as it goes, so after an error it holds a partly written track.
Status encode_track(const std::vector<OwnedEvent>& events, std::vector<std::uint8_t>& out) {
  std::uint8_t running = 0;
  bool ended = false;
  for (const auto& e : events) {
    if (ended) return Error{"event after end of track"};
    if (e.delta > kMaxVlq) return Error{"delta time " + std::to_string(e.delta) + " too large"};
    put_vlq(out, e.delta);
    switch (e.kind) {
      case EventKind::Channel: {
        if (e.status < 0x80 || e.status >= 0xF0)
          return Error{"invalid channel status " + std::to_string(e.status)};
        if ((e.data1 | e.data2) & 0x80) return Error{"data byte above 127"};
        // A repeated status is left out: two note-ons with 0x90 in a row write that byte once, and
        // the second has just its delta and data.
        if (e.status != running) out.push_back(e.status);
        running = e.status;
        out.push_back(e.data1);
        if (channel_data_length(e.status) == 2) out.push_back(e.data2);
        break;
      }
      case EventKind::Meta:
      case EventKind::Sysex:
      case EventKind::Escape: {
        if (e.payload.size() > kMaxVlq) return Error{"event data too long"};
        if (e.kind == EventKind::Meta) {
          // The same length rule as in TrackReader, so a written tempo event can be read back.
          if (e.status == kMetaTempo && e.payload.size() != 3)
            return Error{"tempo event not 3 bytes"};
          out.push_back(0xFF);
          out.push_back(e.status);
          ended = e.status == kMetaEndOfTrack;
        } else {
          out.push_back(e.kind == EventKind::Sysex ? 0xF0 : 0xF7);
        }
        put_vlq(out, static_cast<std::uint32_t>(e.payload.size()));
        out.insert(out.end(), e.payload.begin(), e.payload.end());
        // Readers that follow the standard drop running status here; restate it afterwards.
        running = 0;
        break;
      }
    }
  }
  // Delta 0 and an empty end-of-track event; a track with no events thus still gets valid
  // contents.
  if (!ended) out.insert(out.end(), {0x00, 0xFF, kMetaEndOfTrack, 0x00});
  return ok_status();
}

}  // namespace

std::vector<OwnedEvent> with_deltas(std::vector<TimedEvent> timed) {
  std::stable_sort(timed.begin(), timed.end(),
                   [](const TimedEvent& a, const TimedEvent& b) { return a.tick < b.tick; });
  std::vector<OwnedEvent> events;
  events.reserve(timed.size());
  std::uint32_t previous = 0;
  for (TimedEvent& t : timed) {
    // Sorting keeps this unsigned difference from going below zero. Ticks 0, 480, 480, 720 give
    // deltas 0, 480, 0, 240, replacing whatever delta the event carried.
    t.event.delta = t.tick - previous;
    previous = t.tick;
    events.push_back(std::move(t.event));
  }
  return events;
}

// Stores the value high byte first: 500000 is 0x07A120 and becomes 07 A1 20.
OwnedEvent tempo_event(std::uint32_t microseconds_per_quarter) {
  const std::uint32_t us = microseconds_per_quarter;
  return {0,
          EventKind::Meta,
          kMetaTempo,
          0,
          0,
          {static_cast<std::uint8_t>(us >> 16), static_cast<std::uint8_t>(us >> 8),
           static_cast<std::uint8_t>(us)}};
}

Result<std::vector<std::uint8_t>> write_file(const File& file) {
  if (file.tracks.size() > 0xFFFF) return Error{"more than 65535 tracks"};
  const Division& d = file.header.division;
  std::uint16_t division = 0;
  if (d.smpte) {
    // The cast to an unsigned byte stops a negative format from spreading its sign bits: -25
    // becomes 0xE7, and with 40 ticks the field is 0xE728.
    division = static_cast<std::uint16_t>(
        0x8000 | (static_cast<std::uint8_t>(d.smpte_format) << 8) | d.ticks_per_frame);
  } else {
    if (d.ticks_per_quarter & 0x8000) return Error{"ticks per quarter note above 32767"};
    division = d.ticks_per_quarter;
  }

  std::vector<std::uint8_t> out{'M', 'T', 'h', 'd'};
  put_be(out, 6, 4);
  put_be(out, file.header.format, 2);
  // The count comes from the tracks present; header.declared_tracks is not used.
  put_be(out, static_cast<std::uint32_t>(file.tracks.size()), 2);
  put_be(out, division, 2);
  for (const auto& track : file.tracks) {
    out.insert(out.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
    const std::size_t start = out.size();
    if (auto st = encode_track(track, out); !st) return Error{st.error()};
    // Measured from behind the chunk header, since the length field does not count its own 8
    // bytes.
    const std::size_t len = out.size() - start;
    if (len > 0xFFFFFFFFu) return Error{"track longer than 4 GiB"};
    for (int i = 0; i < 4; ++i)
      out[start - 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(len >> (24 - 8 * i));
  }
  return out;
}

}  // namespace korrin::smf
