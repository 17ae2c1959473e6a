#include "harmonica/extraction.h"

#include <gtest/gtest.h>

#include "midi_builder.h"

namespace korrin::harmonica {
namespace {

using test::bytes_of;
using test::midi_bytes;
using test::TrackBuilder;

std::vector<ExtractedNote> raw(const std::vector<std::uint8_t>& bytes) {
  auto notes = extract_notes(bytes, false, 0);
  EXPECT_TRUE(notes.ok()) << notes.error();
  return notes.ok() ? *notes : std::vector<ExtractedNote>{};
}

TEST(Extraction, PairsNotesInClosingOrderWithHangingNotesLast) {
  // 480 ticks per quarter at 120 bpm: 960 ticks per second.
  TrackBuilder t;
  t.on(0, 60).on(960, 60).off(1920, 60).off(2880, 60);  // overlapping strikes of one key
  t.off(100, 70);                                       // off without on: ignored
  t.on(480, 64, 33);                                    // never closed: hangs 0.3 s
  t.on(300, 65).off(300, 65);                           // zero length: nothing
  t.off(500, 67).on(500, 67);                           // off then on at one tick
  const auto notes = raw(midi_bytes({t}));
  const std::vector<ExtractedNote> expected = {{1.0, 2.0, 60, 100},
                                               {0.0, 3.0, 60, 100},
                                               {480 / 960.0, 480 / 960.0 + 0.3, 64, 33},
                                               {500 / 960.0, 500 / 960.0 + 0.3, 67, 100}};
  ASSERT_EQ(notes.size(), expected.size());
  EXPECT_EQ(notes[0], expected[0]);
  EXPECT_EQ(notes[1], expected[1]);
  // The order between different hanging stacks is free.
  EXPECT_TRUE((notes[2] == expected[2] && notes[3] == expected[3]) ||
              (notes[2] == expected[3] && notes[3] == expected[2]));
}

TEST(Extraction, TempoChangesInAnyTrackApplyFromTheirTick) {
  auto plain = raw(midi_bytes({TrackBuilder().note(480, 960, 60)}));
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_DOUBLE_EQ(plain[0].start, 0.5);
  EXPECT_DOUBLE_EQ(plain[0].end, 1.0);

  auto changed =
      raw(midi_bytes({TrackBuilder().note(960, 1440, 60), TrackBuilder().tempo(480, 250000)}));
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_DOUBLE_EQ(changed[0].start, 0.75);
  EXPECT_DOUBLE_EQ(changed[0].end, 1.0);

  // A tempo of 0 counts as 1 microsecond per quarter note.
  auto zero = raw(midi_bytes({TrackBuilder().tempo(0, 0).note(0, 480, 60)}));
  ASSERT_EQ(zero.size(), 1u);
  EXPECT_DOUBLE_EQ(zero[0].end, 480 * 1.0 / 1000000.0 / 480);
}

TEST(Extraction, TracksAreIndependentVoicesAndPercussionIsIgnored) {
  auto notes = raw(midi_bytes({TrackBuilder().note(0, 960, 60), TrackBuilder().note(480, 1440, 60),
                               TrackBuilder().note(0, 960, 40, 100, 9)}));
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0], (ExtractedNote{0.0, 1.0, 60, 100}));
  EXPECT_EQ(notes[1], (ExtractedNote{0.5, 1.5, 60, 100, 1}));
  EXPECT_TRUE(raw(midi_bytes({TrackBuilder().note(0, 960, 40, 100, 9)})).empty());
}

TEST(Extraction, EqualTicksFollowTrackThenFileOrder) {
  // Track 1 closes the note at the tick where track 0 changes the tempo: the tempo comes first.
  auto notes = raw(midi_bytes({TrackBuilder().note(0, 480, 60).tempo(480, 1000000),
                               TrackBuilder().note(0, 480, 62).note(480, 960, 62)}));
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_DOUBLE_EQ(notes[2].start, 0.5);
  EXPECT_DOUBLE_EQ(notes[2].end, 1.5);
}

TEST(Extraction, MergesAnyNumberOfTracksByTickThenTrack) {
  // Track i closes one note at each tick 7 * j + (i * 5) % 11, its pitch numbering the note, and
  // some tracks run out early: the notes come by closing tick, then by track.
  for (const std::uint16_t tracks : {1, 2, 3, 5, 8, 9, 13, 40}) {
    std::vector<std::pair<std::uint32_t, std::uint16_t>> closes;  // (tick, track) per pitch
    smf::File file;
    file.header.format = 1;
    file.header.division.ticks_per_quarter = 480;
    for (std::uint16_t i = 0; i < tracks; ++i) {
      TrackBuilder t;
      for (std::uint32_t j = 0; j < (i % 4 == 3 ? 2u : 6u); ++j) {
        const std::uint32_t tick = 7 * j + (i * 5u) % 11 + 1;
        t.note(tick - 1, tick, static_cast<std::uint8_t>(closes.size() % 128));
        closes.push_back({tick, i});
      }
      file.tracks.push_back(t.build());
    }
    const auto notes = raw(smf::write_file(file).value());
    ASSERT_EQ(notes.size(), closes.size()) << tracks << " tracks";
    std::vector<std::size_t> expected(closes.size());
    for (std::size_t n = 0; n < expected.size(); ++n) expected[n] = n;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](std::size_t a, std::size_t b) { return closes[a] < closes[b]; });
    for (std::size_t n = 0; n < notes.size(); ++n)
      EXPECT_EQ(notes[n].pitch, expected[n] % 128) << tracks << " tracks, note " << n;
  }
}

TEST(Extraction, HangingNotesComeByTrackChannelAndKeyOldestFirst) {
  auto notes = raw(midi_bytes({TrackBuilder().on(0, 70, 100, 1).on(10, 50).on(20, 50),
                               TrackBuilder().on(5, 40).on(15, 90, 100, 2)}));
  std::vector<std::pair<std::uint8_t, double>> order;
  for (const auto& n : notes) order.push_back({n.pitch, n.start * 960});
  const std::vector<std::pair<std::uint8_t, double>> expected = {
      {50, 10}, {50, 20}, {70, 0}, {40, 5}, {90, 15}};
  EXPECT_EQ(order, expected);
}

TEST(Extraction, TimingErrorsAndParseErrors) {
  auto smpte = midi_bytes({TrackBuilder().note(0, 10, 60)});
  smpte[12] = 0xE7;
  smpte[13] = 40;
  auto zero_ticks = midi_bytes({TrackBuilder().note(0, 10, 60)});
  zero_ticks[12] = zero_ticks[13] = 0;
  auto smpte_and_broken = smpte;
  smpte_and_broken.at(smpte_and_broken.size() - 1) = 0x81;  // end of track now has a cut length

  const std::pair<std::vector<std::uint8_t>, std::string> cases[] = {
      {smpte, "不支持 SMPTE 计时的 MIDI"},
      {zero_ticks, "ticks_per_beat 无效"},
      {bytes_of({'R', 'I', 'F', 'F', 0, 0, 0, 0}), "MIDI 解析失败: missing MThd header chunk"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(extract_notes(bytes, false, 0).error(), text);
    EXPECT_EQ(extract_notes(bytes, true, 0).error(), text);
    EXPECT_EQ(read_score_timing(bytes).error(), text);
  }
  EXPECT_EQ(extract_notes(smpte_and_broken, false, 0).error().rfind("MIDI 解析失败: ", 0), 0u);
}

TEST(Extraction, PrimaryTempoIsTheFirstInFileOrder) {
  auto bytes = midi_bytes(
      {TrackBuilder().tempo(1000, 600000).note(0, 10, 60), TrackBuilder().tempo(0, 400000)}, 240);
  auto timing = read_score_timing(bytes);
  ASSERT_TRUE(timing.ok());
  EXPECT_EQ(timing->ticks_per_quarter, 240);
  EXPECT_EQ(timing->tempo, 600000u);
  EXPECT_EQ(read_score_timing(midi_bytes({TrackBuilder().note(0, 1, 60)}))->tempo, 500000u);
  EXPECT_EQ(read_score_timing(midi_bytes({TrackBuilder().tempo(5, 0)}))->tempo, 1u);
}

TEST(Extraction, TicksSaturateInsteadOfWrapping) {
  // Seventeen maximal deltas pass 2^32 ticks; from there on every event sits on the last tick,
  // so the note below has no length and is not emitted.
  smf::File file;
  file.header.division.ticks_per_quarter = 480;
  auto& track = file.tracks.emplace_back();
  for (int i = 0; i < 17; ++i) track.push_back({0x0FFFFFFF, smf::EventKind::Meta, 0x01, 0, 0, {}});
  track.push_back({0, smf::EventKind::Channel, 0x90, 60, 100, {}});
  track.push_back({100, smf::EventKind::Channel, 0x80, 60, 0, {}});
  auto notes = extract_notes(smf::write_file(file).value(), false, 0);
  ASSERT_TRUE(notes.ok()) << notes.error();
  EXPECT_TRUE(notes->empty());
}

}  // namespace
}  // namespace korrin::harmonica
