/*
 * Decodes a MIDI file from a byte buffer. read_layout walks the chunks and records a view and a
 * file offset for each track; read_file then runs a TrackReader over each view and copies the
 * events out. Lengths found in the file are compared with the bytes left, not added to a position,
 * so a huge length cannot wrap around. read_layout and read_file return their errors, whereas
 * TrackReader stores its message and stops.
 */
#include <string>

#include "harmonica/smf.h"

namespace korrin::smf {
namespace {

std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint16_t be16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(std::uint16_t{p[0]} << 8 | p[1]);
}
bool is_tag(const std::uint8_t* p, const char* tag) {
  return p[0] == tag[0] && p[1] == tag[1] && p[2] == tag[2] && p[3] == tag[3];
}
std::string at(std::size_t offset) { return " at byte " + std::to_string(offset); }

}  // namespace

Result<Layout> read_layout(Bytes bytes) {
  if (bytes.size() < 8 || !is_tag(bytes.data(), "MThd")) return Error{"missing MThd header chunk"};
  const std::uint32_t header_len = be32(bytes.data() + 4);
  if (header_len < 6)
    return Error{"header chunk too short (" + std::to_string(header_len) + " bytes)"};
  // The size check above guarantees at least 8 bytes, so this subtraction cannot go below zero.
  if (header_len > bytes.size() - 8)
    return Error{"header chunk length " + std::to_string(header_len) + " exceeds the file"};

  Layout layout;
  const std::uint8_t* h = bytes.data() + 8;
  layout.header.format = be16(h);
  layout.header.declared_tracks = be16(h + 2);
  const std::uint16_t division = be16(h + 4);
  // With the top bit set, the high byte is a signed frame format and the low byte the ticks per
  // frame: 0xE728 gives -25 and 40.
  if (division & 0x8000) {
    layout.header.division.smpte = true;
    layout.header.division.smpte_format = static_cast<std::int8_t>(division >> 8);
    layout.header.division.ticks_per_frame = static_cast<std::uint8_t>(division & 0xFF);
  } else {
    layout.header.division.ticks_per_quarter = division;
  }

  std::size_t pos = 8 + std::size_t{header_len};
  while (pos < bytes.size()) {
    // Also guards the next check, which subtracts these 8 bytes from the remainder.
    if (bytes.size() - pos < 8) return Error{"truncated chunk header" + at(pos)};
    const std::uint8_t* c = bytes.data() + pos;
    const std::uint32_t len = be32(c + 4);
    if (len > bytes.size() - pos - 8)
      return Error{"chunk length " + std::to_string(len) + " exceeds the remaining " +
                   std::to_string(bytes.size() - pos - 8) + " bytes" + at(pos)};
    if (is_tag(c, "MTrk")) {
      if (layout.tracks.size() == 0xFFFF) return Error{"more than 65535 tracks"};
      layout.tracks.push_back(bytes.subspan(pos + 8, len));
      // Kept so that TrackReader can report errors as offsets in the whole file instead of in the
      // chunk.
      layout.track_offsets.push_back(pos + 8);
    }
    pos += 8 + std::size_t{len};
  }
  return layout;
}

// Reports the current position, so pos_ must still point at the trouble when this is called.
// Setting ended_ makes later next() calls return false too, and the false result lets callers
// return this call directly.
bool TrackReader::fail(std::string what) {
  error_ = std::move(what) + at(base_ + pos_);
  ended_ = true;
  return false;
}

// Collects seven bits per byte, high group first, until a byte has its top bit clear: 0x83 0x60
// gives 3 * 128 + 96 = 480. Four bytes at most keep the value within 28 bits.
bool TrackReader::read_vlq(std::uint32_t& out) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    if (pos_ >= data_.size()) return fail("truncated variable-length quantity");
    const std::uint8_t b = data_[pos_++];
    value = value << 7 | (b & 0x7F);
    if (!(b & 0x80)) {
      out = value;
      return true;
    }
  }
  return fail("variable-length quantity longer than 4 bytes");
}

// Decodes any event from its delta onwards. The inline path in next() moves pos_ only on success,
// so decoding starts here from the same byte, and both paths share running_.
bool TrackReader::next_in_general(Event& event) {
  if (ended_ || pos_ >= data_.size()) return false;
  if (!read_vlq(event.delta)) return false;
  if (pos_ >= data_.size()) return fail("event cut off after its delta time");

  std::uint8_t status = data_[pos_];
  // A data byte here means the status was omitted. It is left unread because it is the first data
  // byte of the message.
  if (status < 0x80) {
    if (running_ == 0) return fail("data byte without running status");
    status = running_;
  } else {
    ++pos_;
  }

  if (status < 0xF0) {
    running_ = status;
    event.kind = EventKind::Channel;
    event.status = status;
    const int n = channel_data_length(status);
    if (data_.size() - pos_ < static_cast<std::size_t>(n)) return fail("channel message cut off");
    event.data1 = data_[pos_];
    // One-byte messages get 0 here, which also lets the combined high-bit test below pass.
    event.data2 = n == 2 ? data_[pos_ + 1] : 0;
    if ((event.data1 | event.data2) & 0x80) return fail("status byte where a data byte is due");
    pos_ += static_cast<std::size_t>(n);
    event.payload = {};
    return true;
  }

  if (status == 0xFF) {
    if (pos_ >= data_.size()) return fail("meta event cut off");
    event.kind = EventKind::Meta;
    event.status = data_[pos_++];
  } else if (status == 0xF0 || status == 0xF7) {
    event.kind = status == 0xF0 ? EventKind::Sysex : EventKind::Escape;
    event.status = status;
  } else {
    // Steps back so that the error offset names the status byte itself. The status was read from
    // the buffer here, as running_ holds only channel statuses.
    --pos_;
    return fail("unsupported status byte " + std::to_string(status));
  }
  std::uint32_t len = 0;
  if (!read_vlq(len)) return false;
  if (len > data_.size() - pos_)
    return fail("event length " + std::to_string(len) + " exceeds the track");
  // A view into the caller's buffer, valid only as long as that buffer is.
  event.payload = data_.subspan(pos_, len);
  event.data1 = event.data2 = 0;
  pos_ += len;
  if (event.kind == EventKind::Meta) {
    // Event::tempo() reads three payload bytes without a check and depends on this one.
    if (event.status == kMetaTempo && len != 3)
      return fail("tempo event of " + std::to_string(len) + " bytes");
    // The end-of-track event is still delivered; the call after it returns false.
    if (event.status == kMetaEndOfTrack) ended_ = true;
  }
  return true;
}

Result<File> read_file(Bytes bytes) {
  auto layout = read_layout(bytes);
  if (!layout) return Error{layout.error()};
  File file;
  file.header = layout->header;
  file.tracks.reserve(layout->tracks.size());
  for (std::size_t i = 0; i < layout->tracks.size(); ++i) {
    TrackReader reader(layout->tracks[i], layout->track_offsets[i]);
    auto& track = file.tracks.emplace_back();
    Event e;
    while (reader.next(e)) {
      // Copying the payload lets the File outlive the input buffer.
      track.push_back({e.delta, e.kind, e.status, e.data1, e.data2,
                       std::vector<std::uint8_t>(e.payload.begin(), e.payload.end())});
    }
    // next() returns false both at a normal end and on an error, so the two are told apart only
    // after the loop.
    if (reader.failed()) return Error{reader.error()};
  }
  return file;
}

}  // namespace korrin::smf
