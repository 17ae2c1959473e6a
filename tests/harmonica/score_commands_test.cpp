/*
 * Runs the score commands by name with JSON arguments, through the same registry for every call of
 * a test. Local commands work on files in a store, while the notes, preview and play commands also
 * read or replace the one current score, so the order of calls within a test matters. Online
 * commands get their bytes from a fetch function, replaced here by one that records its calls.
 * Results are compared as JSON and failures by their error text.
 */
#include "harmonica/score_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "midi_builder.h"
#include "score_editor/editor_midi_commands.h"
#include "shell/registry_call.h"

namespace korrin::harmonica {
namespace {

using test::midi_bytes;
using test::TrackBuilder;

class NullSink : public EventSink {
 public:
  void emit(const std::string&, const Json&) override {}
};

// Gives each test a folder named after it, with a store, a current score and a registry wired to
// both.
class ScoreCommands : public ::testing::Test {
 protected:
  ScoreCommands()
      : dir_(std::filesystem::temp_directory_path() /
             ("korrin-commands-" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))),
        store_(dir_) {
    // Clears what an interrupted earlier run may have left, since the folder name is the same on
    // every run.
    std::filesystem::remove_all(dir_);
    register_score_commands(registry_, current_, store_);
    score_editor::register_editor_midi_commands(registry_);
  }
  ~ScoreCommands() override { std::filesystem::remove_all(dir_); }

  // Runs a command as the bridge does: arguments read first, then the work.
  Result<Json> call(const std::string& name, const Json& args) {
    NullSink sink;
    return shell::testing::call_registered(registry_, name, args, sink);
  }

  // The order of members matters: store_ is built from dir_, and registry_ comes after the store
  // and score handed to its commands, so it is destroyed before them.
  std::filesystem::path dir_;
  LocalScoreStore store_;
  CurrentScore current_;
  shell::CommandRegistry registry_;
  const std::vector<std::uint8_t> song_ = midi_bytes(
      {TrackBuilder().note(0, 480, 60).note(480, 960, 67), TrackBuilder().note(0, 960, 48)});
};

TEST_F(ScoreCommands, LocalScoreLifecycleThroughTheBridge) {
  auto saved = call("harmonica_save_local_midi", {{"localId", "a-1"}, {"bytes", song_}});
  ASSERT_TRUE(saved.ok()) << saved.error();
  // The song is 960 ticks long, two quarter notes at the default 120 bpm, hence 1000 ms. Comparing
  // text also fixes the field order and the number format, 120 and not 120.0.
  EXPECT_EQ(saved->dump(), R"({"duration_ms":1000,"bpm":120})");
  EXPECT_EQ(call("harmonica_read_local_midi", {{"localId", "a-1"}})->get<std::vector<int>>().size(),
            song_.size());
  // Saving alone does not make a score current; asking for its notes, as below, does.
  EXPECT_EQ(*call("harmonica_peek_cached_song_id", Json::object()), Json(nullptr));

  auto notes = call("harmonica_score_notes_local", {{"localId", "a-1"}, {"melodyExtract", true}});
  ASSERT_TRUE(notes.ok()) << notes.error();
  // Melody extraction leaves out the 48 that sounds below both notes.
  EXPECT_EQ(
      notes->dump(),
      R"({"notes":[{"t":0,"dur":0.5,"pitch":60,"velocity":100},{"t":0.5,"dur":0.5,"pitch":67,"velocity":100}]})");
  EXPECT_EQ(*call("harmonica_peek_cached_song_id", Json::object()), "local:a-1");
  EXPECT_EQ(*call("harmonica_has_cached_midi", {{"songId", "local:a-1"}}), true);

  auto preview =
      call("preview_harmonica_cached", {{"songId", "local:a-1"}, {"bassFilterBelow", nullptr}});
  ASSERT_TRUE(preview.ok()) << preview.error();
  EXPECT_EQ((*preview)["notes"][0]["name"], "C4");
  EXPECT_EQ(call("preview_harmonica_cached", {{"songId", "other"}}).error(), "请先查看该曲谱");

  EXPECT_TRUE(call("harmonica_delete_local_midi", {{"localId", "a-1"}})->is_null());
  EXPECT_EQ(call("harmonica_read_local_midi", {{"localId", "a-1"}})
                .error()
                .rfind("读取本地 MIDI 失败: ", 0),
            0u);
}

TEST_F(ScoreCommands, ArgumentsAreCheckedBeforeAnyWork) {
  // No score "x" was saved, yet the errors speak of unreadable arguments, which shows that
  // arguments are read before the store is used. Values such as 256 for a byte or 1.5 for a pitch
  // limit are refused, not rounded or wrapped.
  const std::pair<const char*, Json> unreadable[] = {
      {"harmonica_analyze_midi", {{"bytes", {1, 256}}}},
      {"harmonica_save_local_midi", {{"localId", 5}, {"bytes", Json::array()}}},
      {"harmonica_export_processed_midi", {{"localId", "x"}, {"bassFilterBelow", 256}}},
      {"harmonica_score_notes_local", {{"localId", "x"}, {"bassFilterBelow", 1.5}}},
      {"harmonica_editor_export_midi", {{"notes", {{{"t", "0"}}}}, {"bpm", 120}, {"title", ""}}},
  };
  for (const auto& [name, args] : unreadable)
    EXPECT_EQ(call(name, args).error().rfind("unreadable: ", 0), 0u) << name;
  EXPECT_EQ(call("harmonica_save_local_midi", {{"localId", "../x"}, {"bytes", song_}}).error(),
            "本地曲谱 ID 无效");
  // This is where "../x" would end up if it were joined to the local score folder,
  // harmonica/local.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "harmonica" / "x.mid"));
}

TEST_F(ScoreCommands, EditorExchangeRoundTrip) {
  // A note whose time is null does not fail the export; it is left out. The title loses its outer
  // spaces.
  Json notes = Json::array({{{"t", 0}, {"dur", 0.5}, {"pitch", 72}, {"velocity", 80}},
                            {{"t", nullptr}, {"dur", 1}, {"pitch", 60}, {"velocity", 80}}});
  auto bytes =
      call("harmonica_editor_export_midi", {{"notes", notes}, {"bpm", 120}, {"title", " Ode "}});
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  auto imported = call("harmonica_editor_import_midi", {{"bytes", *bytes}});
  ASSERT_TRUE(imported.ok()) << imported.error();
  EXPECT_EQ(imported->dump(),
            R"({"notes":[{"t":0,"dur":0.5,"pitch":72,"velocity":80}],"bpm":120,"title":"Ode"})");
}

// The online variants fetch through the site (a fake here) and keep what they fetched.
class OnlineScoreCommands : public ScoreCommands {
 protected:
  OnlineScoreCommands() {
    register_online_score_commands(
        registry_, current_,
        [this](const std::string& id,
               const std::string& authorization) -> Result<std::vector<std::uint8_t>> {
          // Recorded before the result is chosen, so the list holds failed fetches too. The
          // authorization follows the space and may be empty.
          fetched_.push_back(id + " " + authorization);
          if (id == "gone") return Error{"曲谱不存在"};
          return song_;
        });
  }
  std::vector<std::string> fetched_;
};

TEST_F(OnlineScoreCommands, FetchOnlyWhatTheCurrentScoreDoesNotHold) {
  auto notes = call("harmonica_score_notes", {{"songId", "s1"}, {"authorization", "Bearer t"}});
  ASSERT_TRUE(notes) << notes.error();
  EXPECT_EQ((*notes)["notes"].size(), 3u);
  EXPECT_EQ(current_.peek_song_id(), "s1");
  ASSERT_TRUE(call("harmonica_score_notes", {{"songId", "s1"}, {"melodyExtract", true}}));
  // The second call asked for the same song and was served from the current score, so there is
  // still one fetch.
  EXPECT_EQ(fetched_, std::vector<std::string>{"s1 Bearer t"});

  // Preview and play always fetch, anonymously when no authorization is given.
  auto preview = call("preview_harmonica", {{"songId", "s2"}});
  ASSERT_TRUE(preview) << preview.error();
  EXPECT_FALSE((*preview)["notes"].empty());
  EXPECT_EQ(current_.peek_song_id(), "s2");
  EXPECT_EQ(call("play_harmonica", {{"songId", "s2"}, {"authorization", "Bearer u"}})->dump(),
            "{\"bytes\":" + std::to_string(song_.size()) + "}");
  EXPECT_EQ(fetched_, (std::vector<std::string>{"s1 Bearer t", "s2 ", "s2 Bearer u"}));

  // A failed fetch leaves the current score as it was.
  for (const char* command : {"harmonica_score_notes", "preview_harmonica", "play_harmonica"}) {
    auto gone = call(command, {{"songId", "gone"}});
    ASSERT_FALSE(gone) << command;
    EXPECT_EQ(gone.error(), "曲谱不存在");
  }
  EXPECT_EQ(current_.peek_song_id(), "s2");
}

}  // namespace
}  // namespace korrin::harmonica
