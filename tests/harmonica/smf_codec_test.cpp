/*
 * Checks the reader and writer of Standard MIDI Files against each other and against bytes written
 * out by hand. The round trip compares all events of two tracks, while the reader tests build
 * files with with_track and cover running status, unusual but accepted layouts, and malformed
 * input. Reader errors are matched by a fragment of their text, some including the byte offset.
 * The writer tests change one field at a time to values the format has no room for.
 */
#include <gtest/gtest.h>

#include "harmonica/smf.h"
#include "midi_builder.h"

namespace korrin::smf {
namespace {

using test::bytes_of;

// Wraps track data in a format 0 file with one track and 480 ticks per quarter note (0x01E0). The
// header takes bytes 0 to 13, with the division at 12 and 13, and the track length sits at 18 to
// 21, high byte first. Track data therefore begins at byte 22, which the tests below rely on when
// they patch bytes or expect an offset.
std::vector<std::uint8_t> with_track(std::vector<std::uint8_t> track_data) {
  auto out = bytes_of({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'});
  const auto n = track_data.size();
  out.insert(out.end(), {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                         static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
  out.insert(out.end(), track_data.begin(), track_data.end());
  return out;
}

TEST(SmfCodec, RoundTripKeepsEveryEvent) {
  File file;
  file.header.format = 1;
  file.header.division.ticks_per_quarter = 96;
  // The values sit at the edges: 0x0FFFFFFF is the largest delta that fits in four bytes of seven
  // bits, and a note-on with velocity 0 must come back as it is, not as a note-off. For meta
  // events the third field holds the meta type instead of a status byte.
  file.tracks.push_back({
      {0, EventKind::Meta, kMetaTrackName, 0, 0, {0xE4, 0xB8, 0xAD}},
      {0, EventKind::Meta, kMetaTempo, 0, 0, {0x07, 0xA1, 0x20}},
      {0x0FFFFFFF, EventKind::Channel, 0x93, 60, 100, {}},
      {1, EventKind::Channel, 0x93, 62, 0, {}},
      {2, EventKind::Channel, 0xC3, 5, 0, {}},
      {3, EventKind::Sysex, 0xF0, 0, 0, {1, 2, 0xF7}},
      {4, EventKind::Escape, 0xF7, 0, 0, {0xF8}},
      {0, EventKind::Meta, kMetaEndOfTrack, 0, 0, {}},
  });
  file.tracks.push_back(
      {{7, EventKind::Channel, 0xE0, 0, 64, {}}, {0, EventKind::Meta, kMetaEndOfTrack, 0, 0, {}}});
  auto bytes = write_file(file);
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  auto back = read_file(*bytes);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back->header.format, 1);
  EXPECT_EQ(back->header.division.ticks_per_quarter, 96);
  EXPECT_EQ(back->tracks, file.tracks);
}

TEST(SmfCodec, ReadsRunningStatusAndSmpteDivision) {
  auto bytes = with_track(
      bytes_of({0x00, 0x90, 60, 100, 0x10, 62, 90, 0x10, 60, 0, 0x00, 0xFF, 0x2F, 0x00}));
  bytes[12] = 0xE7;  // -25 frames per second
  bytes[13] = 40;
  auto file = read_file(bytes);
  ASSERT_TRUE(file.ok()) << file.error();
  EXPECT_TRUE(file->header.division.smpte);
  EXPECT_EQ(file->header.division.smpte_format, -25);
  EXPECT_EQ(file->header.division.ticks_per_frame, 40);
  // Three channel messages and the end of track, which the reader keeps as an event.
  ASSERT_EQ(file->tracks[0].size(), 4u);
  EXPECT_EQ(file->tracks[0][1].status, 0x90);
  EXPECT_EQ(file->tracks[0][1].data1, 62);
  EXPECT_EQ(file->tracks[0][2].delta, 0x10u);
}

// Channel messages mid-track and at its very end, under every delta length and with and without
// running status, decode alike (the reader takes a shortcut where enough bytes follow).
TEST(SmfCodec, ReadsChannelMessagesAlikeAnywhereInATrack) {
  const std::vector<OwnedEvent> expected = {
      {0x7F, EventKind::Channel, 0x91, 60, 100, {}},   // one-byte delta
      {0x3FFF, EventKind::Channel, 0x91, 62, 90, {}},  // two-byte delta, running status
      {0x4000, EventKind::Channel, 0x81, 60, 0, {}},   // three-byte delta
      {0x80, EventKind::Channel, 0xC1, 5, 0, {}},      // one data byte
      {0, EventKind::Channel, 0xC1, 6, 0, {}},        {0x81, EventKind::Channel, 0xE1, 0, 64, {}},
      {0x100, EventKind::Channel, 0xE1, 1, 65, {}},
  };
  const auto events =
      bytes_of({0x7F, 0x91, 60, 100,  0xFF, 0x7F, 62,   90,   0x81, 0x80, 0x00, 0x81, 60, 0, 0x81,
                0x00, 0xC1, 5,  0x00, 6,    0x81, 0x01, 0xE1, 0,    64,   0x82, 0x00, 1,  65});
  // Each split falls between two messages. After 4, 18 and 25 bytes the next message has no status
  // byte of its own, so running status has to survive the meta event. The meta event has delta 0
  // and leaves the expected deltas unchanged.
  for (const std::size_t split : std::initializer_list<std::size_t>{0, 4, 8, 14, 18, 20, 25, 29}) {
    // The events of a track with a long meta event after the first `split` bytes, so that the
    // ones before it have many bytes behind them and the ones after it none.
    std::vector<std::uint8_t> track(events.begin(), events.begin() + static_cast<long>(split));
    track.insert(track.end(), {0x00, 0xFF, 0x01, 0x04, 'a', 'b', 'c', 'd'});
    track.insert(track.end(), events.begin() + static_cast<long>(split), events.end());
    auto file = read_file(with_track(track));
    ASSERT_TRUE(file.ok()) << split << ": " << file.error();
    std::vector<OwnedEvent> channel;
    for (const auto& e : file->tracks[0])
      if (e.kind == EventKind::Channel) channel.push_back(e);
    EXPECT_EQ(channel, expected) << "meta event after byte " << split;
  }
}

TEST(SmfCodec, AcceptsWhatIsMerelyUnusual) {
  // No end of track, an unknown chunk, bytes after the end of track, a longer header.
  auto bytes = with_track(bytes_of({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}));
  bytes.insert(bytes.end(), {'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 9, 9});
  auto file = read_file(bytes);
  ASSERT_TRUE(file.ok()) << file.error();
  EXPECT_EQ(file->tracks.size(), 1u);
  // The reader adds no end of track when the file has none.
  EXPECT_EQ(file->tracks[0].size(), 2u);

  auto trailing = with_track(bytes_of({0x00, 0xFF, 0x2F, 0x00, 0x42, 0x42}));
  EXPECT_TRUE(read_file(trailing).ok());

  // The header declares 8 bytes instead of 6; the extra two are skipped and the division is still
  // read from its usual place.
  auto long_header = bytes_of({'M', 'T', 'h', 'd', 0, 0, 0, 8, 0, 0, 0, 0, 0, 96, 0xAA, 0xBB});
  auto parsed = read_file(long_header);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed->header.division.ticks_per_quarter, 96);
}

TEST(SmfCodec, RejectsMalformedFilesWithADescription) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* expected;
  };
  auto chunk_too_long = with_track(bytes_of({0x00, 0xFF, 0x2F, 0x00}));
  // Byte 21 is the low byte of the track length, which now claims 50 bytes where 4 follow.
  chunk_too_long[21] = 50;
  auto cut_header = with_track(bytes_of({0x00, 0xFF, 0x2F, 0x00}));
  // A chunk header needs 8 bytes, four for the type and four for the length; only 3 are there.
  cut_header.insert(cut_header.end(), {'M', 'T', 'r'});
  // The mid-track cases have further bytes behind the error, so they reach the reader's shortcut
  // as well as its careful path. Their offset counts from the start of the file: the third byte of
  // track data is 22 + 2 = 24.
  const Case cases[] = {
      {"random bytes", bytes_of({'R', 'I', 'F', 'F', 1, 2, 3, 4}), "missing MThd"},
      {"empty", {}, "missing MThd"},
      {"short header", bytes_of({'M', 'T', 'h', 'd', 0, 0, 0, 4, 0, 0, 0, 1}),
       "header chunk too short"},
      {"header past end", bytes_of({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0}), "exceeds the file"},
      {"chunk past end", chunk_too_long, "exceeds the remaining"},
      {"cut chunk header", cut_header, "truncated chunk header"},
      {"no running status", with_track(bytes_of({0x00, 60, 100})), "without running status"},
      {"status as data", with_track(bytes_of({0x00, 0x90, 60, 0x90})),
       "status byte where a data byte"},
      {"status as data mid-track", with_track(bytes_of({0x00, 0x90, 0x90, 1, 0, 0, 0, 0})),
       "status byte where a data byte is due at byte 24"},
      {"no running status mid-track", with_track(bytes_of({0x81, 0x00, 60, 100, 0, 0})),
       "without running status at byte 24"},
      {"five-byte delta", with_track(bytes_of({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1})),
       "longer than 4 bytes"},
      {"cut delta", with_track(bytes_of({0x00, 0x90, 60, 1, 0x81})), "truncated variable-length"},
      {"cut message", with_track(bytes_of({0x00, 0x90, 60})), "channel message cut off"},
      {"meta past track", with_track(bytes_of({0x00, 0xFF, 0x01, 0x05, 'a'})), "exceeds the track"},
      {"bad tempo", with_track(bytes_of({0x00, 0xFF, 0x51, 0x02, 1, 2})), "tempo event of 2 bytes"},
      {"system common", with_track(bytes_of({0x00, 0xF2, 1, 2})), "unsupported status byte"},
      {"meta cut", with_track(bytes_of({0x00, 0xFF})), "meta event cut off"},
  };
  for (const auto& c : cases) {
    auto r = read_file(c.bytes);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_NE(r.error().find(c.expected), std::string::npos) << c.what << ": " << r.error();
  }
}

TEST(SmfCodec, WriterRefusesValuesTheFormatCannotHold) {
  File file;
  file.header.division.ticks_per_quarter = 480;
  // One more than the largest delta of 28 bits.
  file.tracks.push_back({{0x10000000, EventKind::Channel, 0x90, 60, 1, {}}});
  EXPECT_FALSE(write_file(file).ok());
  // The delta is valid again, and now the data byte is too large: data bytes end at 127, since the
  // top bit marks a status byte.
  file.tracks[0][0] = {0, EventKind::Channel, 0x90, 200, 1, {}};
  EXPECT_FALSE(write_file(file).ok());
  // The event is made valid first, so that only the division can cause the refusal. Its top bit
  // marks SMPTE timing, which leaves 0x7FFF as the largest tick count.
  file.tracks[0][0] = {0, EventKind::Channel, 0x90, 60, 1, {}};
  file.header.division.ticks_per_quarter = 0x8000;
  EXPECT_FALSE(write_file(file).ok());
}

}  // namespace
}  // namespace korrin::smf
