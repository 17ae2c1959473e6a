/*
 * Checks the two writers of MIDI files and the editor's import. write_score_midi() takes extracted
 * notes with a resolution and tempo, while the editor's export takes loose numbers and a bpm.
 * Written files are read back with smf::read_file(), and note_events() turns them into absolute
 * ticks for comparison. At 480 ticks per quarter and 500000 microseconds per quarter, a second is
 * 960 ticks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "harmonica/extraction.h"
#include "harmonica/score_midi_writer.h"
#include "midi_builder.h"
#include "score_editor/editor_midi.h"

namespace korrin {
namespace {

using harmonica::ExtractedNote;
using score_editor::EditorNoteIn;
using test::midi_bytes;
using test::TrackBuilder;

struct TickEvent {
  std::uint32_t tick;
  std::uint8_t status, key, velocity;
  bool operator==(const TickEvent&) const = default;
};

// The note events of the single track, at absolute ticks.
std::vector<TickEvent> note_events(const std::vector<std::uint8_t>& bytes) {
  auto file = smf::read_file(bytes).value();
  EXPECT_EQ(file.tracks.size(), 1u);
  std::vector<TickEvent> out;
  std::uint32_t tick = 0;
  for (const auto& e : file.tracks[0]) {
    // Added before the kind is looked at, because the deltas of meta events move the time as well.
    tick += e.delta;
    if (e.kind == smf::EventKind::Channel) out.push_back({tick, e.status, e.data1, e.data2});
  }
  return out;
}

TEST(ScoreMidiWriter, TicksOrderAndHeader) {
  // Values out of range are clamped: pitch 130 to 127, velocity 200 to 127, negative times to 0.
  // Velocity 0 becomes 1, since a note-on with 0 means note-off. A note without length gets one
  // tick, 960 to 961. At equal ticks, releases precede strikes, so the old 60 ends before the new
  // one starts.
  auto bytes = harmonica::write_score_midi(
      {{0.5, 1.0, 60, 100}, {1.0, 1.0, 62, 0}, {1.0, 2.0, 60, 200}, {-1, -0.5, 130, 5}}, 480,
      500000, std::nullopt);
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  const std::vector<TickEvent> expected = {
      {0, 0x90, 127, 5},    {1, 0x80, 127, 0},  {480, 0x90, 60, 100}, {960, 0x80, 60, 0},
      {960, 0x90, 60, 127}, {960, 0x90, 62, 1}, {961, 0x80, 62, 0},   {1920, 0x80, 60, 0}};
  EXPECT_EQ(note_events(*bytes), expected);
  auto file = smf::read_file(*bytes).value();
  EXPECT_EQ(file.header.format, 0);
  EXPECT_EQ(file.header.division.ticks_per_quarter, 480);
  EXPECT_EQ(file.tracks[0][0].status, smf::kMetaTempo) << "no track name without a title";
  EXPECT_EQ(harmonica::write_score_midi({}, 480, 500000, std::nullopt).error(),
            "处理后没有可上传的音符");
}

TEST(ScoreMidiWriter, TempoIsClampedAndRoundTripsThroughExtraction) {
  const std::vector<ExtractedNote> notes = {{0.25, 0.75, 72, 64}, {1.5, 2.0, 74, 80}};
  for (std::uint32_t tempo : {0u, 400000u, 20000000u}) {
    auto bytes = harmonica::write_score_midi(notes, 96, tempo, std::string("T"));
    ASSERT_TRUE(bytes.ok());
    auto timing = harmonica::read_score_timing(*bytes).value();
    // Tempo is stored in three bytes, so 16777215 is the largest value.
    EXPECT_EQ(timing.tempo, tempo == 0 ? 1u : std::min(tempo, 16777215u));
  }
  auto back = harmonica::extract_notes(harmonica::write_score_midi(notes, 480, 500000, {}).value(),
                                       false, 0);
  // These times fall on whole ticks, such as 0.25 s on 240, so the notes come back exactly equal.
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[0], notes[0]);
  EXPECT_EQ((*back)[1], notes[1]);
}

TEST(EditorMidi, ImportWidensShortNotesAndCleansTheTitle) {
  // The first name is blank once its control characters are gone, so the second track's name is
  // used. There the invalid byte becomes U+FFFD, and the cut leaves 70 of the 100 x.
  auto bytes = midi_bytes(
      {TrackBuilder().name(0, "\x01\t \x7f").tempo(0, 400000).note(0, 1, 60),
       TrackBuilder().name(0, std::string("  Ode\x02 to \xff") + std::string(100, 'x'))});
  auto imported = score_editor::harmonica_editor_import_midi(bytes);
  ASSERT_TRUE(imported.ok()) << imported.error();
  ASSERT_EQ(imported->notes.size(), 1u);
  // One tick at this tempo is under 1 ms and is widened to 40 ms.
  EXPECT_DOUBLE_EQ(imported->notes[0].dur, 0.04);
  EXPECT_DOUBLE_EQ(imported->bpm, 150);
  EXPECT_EQ(imported->title, "Ode to \xEF\xBF\xBD" + std::string(70, 'x'));

  auto untitled = score_editor::harmonica_editor_import_midi(
      midi_bytes({TrackBuilder().name(0, " \x01 ").note(0, 480, 60)}));
  EXPECT_EQ(untitled->title, "");
  EXPECT_EQ(
      score_editor::harmonica_editor_import_midi(test::bytes_of({'R', 'I', 'F', 'F'})).error(),
      "不是有效的 MIDI 文件");
  EXPECT_EQ(
      score_editor::harmonica_editor_import_midi(midi_bytes({TrackBuilder().tempo(0, 1)})).error(),
      "MIDI 文件没有可识别的音符");
}

TEST(EditorMidi, ExportRoundsClampsAndFindsTheTempo) {
  // The last three notes each hold a value that is not finite and are left out.
  const std::vector<EditorNoteIn> notes = {{0, 0, 128.4, 0.4},
                                           {-1, 1, 60, 300},
                                           {NAN, 1, 60, 64},
                                           {1, INFINITY, 60, 64},
                                           {1, 1, -INFINITY, 64}};
  // The tempo is 60000000 / bpm, rounded: 90 gives 666667. At 3 bpm, 20000000 is clamped to the
  // three-byte limit, and 1e9 bpm is raised to 1. A bpm of 0 or below falls back to 120.
  const std::pair<double, std::uint32_t> tempos[] = {{0, 500000}, {-5, 500000},  {3, 16777215},
                                                     {1e9, 1},    {120, 500000}, {90, 666667}};
  for (auto [bpm, tempo] : tempos) {
    auto bytes = score_editor::harmonica_editor_export_midi(notes, bpm, "  歌\x01 ");
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    auto file = smf::read_file(*bytes).value();
    EXPECT_EQ(file.tracks[0][0].payload, (std::vector<std::uint8_t>{0xE6, 0xAD, 0x8C}));
    EXPECT_EQ(file.tracks[0][1].payload,
              (std::vector<std::uint8_t>{static_cast<std::uint8_t>(tempo >> 16),
                                         static_cast<std::uint8_t>(tempo >> 8),
                                         static_cast<std::uint8_t>(tempo)}))
        << bpm;
  }
  auto bytes = score_editor::harmonica_editor_export_midi(notes, 120, "");
  EXPECT_EQ(smf::read_file(*bytes)->tracks[0][0].status, smf::kMetaTrackName)
      << "an empty title still writes a track name";
  // The note without length gets 40 ms, which is 38.4 ticks, rounded to 38. The one at -1 starts
  // at 0 and keeps its full second, ending at 960.
  const std::vector<TickEvent> expected = {
      {0, 0x90, 60, 127}, {0, 0x90, 127, 1}, {38, 0x80, 127, 0}, {960, 0x80, 60, 0}};
  EXPECT_EQ(note_events(*bytes), expected);
  EXPECT_EQ(score_editor::harmonica_editor_export_midi({{NAN, 1, 60, 60}}, 120, "t").error(),
            "还没有可保存的音符");
}

}  // namespace
}  // namespace korrin
