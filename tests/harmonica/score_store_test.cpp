/*
 * Covers what happens to the bytes of a MIDI file once they arrive: analysis of length and tempo,
 * saving as a local file, holding one score as the current one, and export after processing. The
 * store checks the ID and the bytes before it writes, and load_local_score looks at the current
 * score before the disk. The current score knows local files by the key "local:" plus their ID.
 * Each store test works in a temporary folder of its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "harmonica/analysis.h"
#include "harmonica/current_score.h"
#include "harmonica/local_scores.h"
#include "harmonica/processed_export.h"
#include "midi_builder.h"

namespace korrin::harmonica {
namespace {

using test::bytes_of;
using test::midi_bytes;
using test::TrackBuilder;
namespace fs = std::filesystem;

class ScoreStore : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("korrin-store-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path local_dir() const { return dir_ / "harmonica" / "local"; }

  fs::path dir_;
  // At 400000 microseconds per quarter note the tempo is 150 bpm, and 960 ticks are two quarters,
  // 800 ms.
  const std::vector<std::uint8_t> song_ =
      midi_bytes({TrackBuilder().tempo(0, 400000).note(0, 480, 60).note(480, 960, 64)});
};

TEST(Analysis, ReportsLengthAndPrimaryTempo) {
  // One tick is 0.1 ms, so the last note ends at 12.3456 s.
  auto bytes =
      midi_bytes({TrackBuilder().tempo(0, 1000000).note(0, 100, 60).note(100, 123456, 62)}, 10000);
  auto a = analyze_midi(bytes);
  ASSERT_TRUE(a.ok()) << a.error();
  // 12345.6 ms is rounded to the nearest millisecond; cutting it off would give 12345.
  EXPECT_EQ(a->duration_ms, 12346u);
  EXPECT_DOUBLE_EQ(a->bpm, 60.0);
  EXPECT_DOUBLE_EQ(analyze_midi(midi_bytes({TrackBuilder().tempo(0, 400000).note(0, 1, 60)}))->bpm,
                   150);
  // Hanging notes count with their 0.3 s.
  EXPECT_EQ(analyze_midi(midi_bytes({TrackBuilder().on(960, 60)}))->duration_ms, 1300u);

  EXPECT_EQ(analyze_midi(bytes_of({'R', 'I', 'F', 'F', 0, 0})).error(), "不是有效的 MIDI 文件");
  EXPECT_EQ(analyze_midi(bytes_of({'M', 'T', 'h'})).error(), "不是有效的 MIDI 文件");
  // The last argument is the channel. Channel 9, counted from zero, is percussion, and its notes
  // do not count, so nothing remains.
  EXPECT_EQ(analyze_midi(midi_bytes({TrackBuilder().note(0, 10, 36, 90, 9)})).error(),
            "MIDI 文件没有可识别的音符");
  // The first four bytes are right, so this passes the signature check and fails later, in the
  // parser, with another message.
  EXPECT_EQ(analyze_midi(bytes_of({'M', 'T', 'h', 'd', 0})).error().rfind("MIDI 解析失败: ", 0),
            0u);
}

TEST(CurrentScoreSlot, GetPutAndPeek) {
  CurrentScore current;
  EXPECT_FALSE(current.peek_song_id());
  EXPECT_FALSE(current.holds("a"));
  // An empty slot and a slot that holds another song give different messages.
  EXPECT_EQ(current.get("a").error(), "请先查看曲谱");
  current.put("a", {1, 2, 3});
  EXPECT_EQ(current.get("b").error(), "请先查看该曲谱");
  EXPECT_EQ(*current.get("a"), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(current.peek_song_id(), "a");
  EXPECT_TRUE(current.holds("a"));
}

TEST(LocalIds, OnlyShortAsciiLettersDigitsAndHyphens) {
  EXPECT_TRUE(is_valid_local_id("0f8fad5b-d9cb-469f-a165-70867728950e"));
  EXPECT_TRUE(is_valid_local_id(std::string(64, 'a')));
  // The ID becomes the file name, so separators and dots could lead out of the folder or change
  // the extension.
  for (const char* bad : {"", "a_b", "a.b", "a/b", "..", "a\\b", "é", "a b"})
    EXPECT_FALSE(is_valid_local_id(bad)) << bad;
  EXPECT_FALSE(is_valid_local_id(std::string(65, 'a')));
}

TEST_F(ScoreStore, SaveReadDeleteRoundTrip) {
  LocalScoreStore store(dir_);
  auto saved = store.save("song-1", song_);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(saved->duration_ms, 800u);
  EXPECT_DOUBLE_EQ(saved->bpm, 150);
  EXPECT_EQ(*store.read("song-1"), song_);
  EXPECT_EQ(std::distance(fs::directory_iterator(local_dir()), fs::directory_iterator()), 1)
      << "no temporary file is left behind";
  ASSERT_TRUE(store.remove("song-1").ok());
  EXPECT_FALSE(fs::exists(local_dir() / "song-1.mid"));
  EXPECT_TRUE(store.remove("song-1").ok()) << "removing a missing score succeeds";
  EXPECT_EQ(store.read("song-1").error().rfind("读取本地 MIDI 失败: ", 0), 0u);
}

TEST_F(ScoreStore, RefusesBadIdsAndBadBytesWithoutWriting) {
  LocalScoreStore store(dir_);
  EXPECT_EQ(store.save("../escape", song_).error(), "本地曲谱 ID 无效");
  EXPECT_EQ(store.read("a/b").error(), "本地曲谱 ID 无效");
  EXPECT_EQ(store.remove("a.b").error(), "本地曲谱 ID 无效");
  EXPECT_EQ(store.save("x", bytes_of({'R', 'I', 'F', 'F'})).error(), "不是有效的 MIDI 文件");
  ASSERT_TRUE(store.save("x", song_).ok());
  // These bytes parse, but hold percussion alone. The refusal has to come before the existing file
  // is touched.
  EXPECT_EQ(store.save("x", midi_bytes({TrackBuilder().note(0, 9, 40, 90, 9)})).error(),
            "MIDI 文件没有可识别的音符");
  EXPECT_EQ(*store.read("x"), song_) << "a failed save keeps the old file";
  EXPECT_FALSE(fs::exists(dir_ / "escape.mid"));

  // Written past the store, so that read itself meets bad bytes. The folder exists thanks to the
  // save above, and the temporary stream closes the file at the end of this statement.
  std::ofstream(local_dir() / "junk.mid") << "RIFF....";
  EXPECT_EQ(store.read("junk").error(), "不是有效的 MIDI 文件");
}

TEST_F(ScoreStore, LoadPrefersTheCurrentScoreAndExportMakesItCurrent) {
  LocalScoreStore store(dir_);
  CurrentScore current;
  ASSERT_TRUE(store.save("s", song_).ok());
  // Differs from the saved file on purpose, so the next line can tell which of the two was loaded.
  current.put("local:s", midi_bytes({TrackBuilder().note(0, 480, 72)}));
  EXPECT_NE(*load_local_score(current, store, "s"), song_);
  current.put("other", {});
  EXPECT_EQ(*load_local_score(current, store, "s"), song_);

  auto exported = export_processed_local(current, store, "s", {true, 0, {}});
  ASSERT_TRUE(exported.ok()) << exported.error();
  EXPECT_EQ(current.peek_song_id(), "local:s");
  // The current score gets the bytes as stored, not the processed result.
  EXPECT_EQ(*current.get("local:s"), song_);

  ASSERT_TRUE(store
                  .save("drums", midi_bytes({TrackBuilder().note(0, 9, 40),
                                             TrackBuilder().note(0, 9, 40, 90, 9)}))
                  .ok());
  // The limit of 60 removes the 40 on the melodic channel, and the percussion note does not count,
  // so nothing is left to export.
  EXPECT_EQ(export_processed_local(current, store, "drums", {true, 60, {}}).error(),
            "处理后没有可上传的音符");
  EXPECT_EQ(current.peek_song_id(), "local:s") << "a failed export changes nothing";
}

}  // namespace
}  // namespace korrin::harmonica
