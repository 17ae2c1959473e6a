#include "harmonica/tracks.h"

#include <gtest/gtest.h>

#include "harmonica/score_json.h"
#include "midi_builder.h"

namespace korrin::harmonica {
namespace {

using test::midi_bytes;
using test::TrackBuilder;

TrackBuilder program(TrackBuilder t, std::uint32_t tick, std::uint8_t channel, std::uint8_t p) {
  return t.channel_event(tick, static_cast<std::uint8_t>(0xC0 | channel), p, 0);
}

// A conductor track with a name and no notes; a named piano track; a track whose notes are on two
// channels, one of them percussion; a track whose name is not UTF-8 and whose program is set in
// another track.
const std::vector<std::uint8_t> kSong = midi_bytes(
    {TrackBuilder().name(0, "Conductor").tempo(0, 500000).channel_event(0, 0xC3, 41, 0),
     program(TrackBuilder().name(0, "  Piano\x01 "), 0, 0, 1).note(0, 480, 60).note(480, 960, 72),
     TrackBuilder().note(0, 240, 50, 90, 2).note(0, 240, 36, 90, 9).note(240, 480, 38, 90, 9),
     TrackBuilder().name(0, "Viol\xE9").note(0, 960, 81, 90, 3)});

TEST(Tracks, ListEachVoiceWithItsNameInstrumentCountAndRange) {
  auto tracks = list_score_tracks(kSong);
  ASSERT_TRUE(tracks.ok()) << tracks.error();
  const Json json = score_tracks_json(*tracks);
  EXPECT_EQ(json.dump(),
            R"({"tracks":[)"
            R"({"index":0,"track":1,"channel":1,"name":"Piano","program":1,"notes":2,"low":60,)"
            R"("high":72,"percussion":false,"playsByDefault":true},)"
            R"({"index":1,"track":2,"channel":3,"name":"","program":null,"notes":1,"low":50,)"
            R"("high":50,"percussion":false,"playsByDefault":true},)"
            R"({"index":2,"track":2,"channel":10,"name":"","program":null,"notes":2,"low":36,)"
            R"("high":38,"percussion":true,"playsByDefault":false},)"
            R"({"index":3,"track":3,"channel":4,"name":"Viol)"
            "\xEF\xBF\xBD"  // the replacement character for the stray byte
            R"(","program":41,"notes":1,)"
            R"("low":81,"high":81,"percussion":false,"playsByDefault":true}]})");
}

TEST(Tracks, AChoiceKeepsOnlyItsVoicesAndCanTakeThePercussion) {
  const auto pitches = [](const NoteChoice& choice) {
    std::vector<int> out;
    auto notes = extract_chosen_notes(kSong, choice);
    EXPECT_TRUE(notes.ok()) << notes.error();
    if (notes.ok())
      for (const auto& n : *notes) out.push_back(n.pitch);
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(pitches({}), (std::vector<int>{50, 60, 72, 81}));
  EXPECT_EQ(pitches({false, 0, std::vector<std::int64_t>{0}}), (std::vector<int>{60, 72}));
  EXPECT_EQ(pitches({false, 0, std::vector<std::int64_t>{2, 1, 2}}),
            (std::vector<int>{36, 38, 50}));
  // The melody of the chosen tracks only: the piano's, as the viola does not play.
  EXPECT_EQ(pitches({true, 0, std::vector<std::int64_t>{0, 1}}), (std::vector<int>{60, 72}));

  auto notes = extract_chosen_notes(kSong, {false, 0, std::vector<std::int64_t>{3}});
  ASSERT_TRUE(notes.ok());
  EXPECT_EQ((*notes)[0].track, 3);
  EXPECT_EQ((*notes)[0].channel, 3);
}

TEST(Tracks, ABadChoiceFailsWithItsIndex) {
  const std::pair<std::vector<std::int64_t>, std::string> cases[] = {
      {{4}, "音轨编号无效: 4"},
      {{0, -1}, "音轨编号无效: -1"},
      {{}, "请至少选择一个音轨"},
  };
  for (const auto& [indexes, text] : cases)
    EXPECT_EQ(extract_chosen_notes(kSong, {false, 0, indexes}).error(), text);
  EXPECT_EQ(
      list_score_tracks(test::bytes_of({'M', 'T', 'h', 'd'})).error().rfind("MIDI 解析失败", 0),
      0u);
}

}  // namespace
}  // namespace korrin::harmonica
