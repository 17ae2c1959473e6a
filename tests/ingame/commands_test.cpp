/*
 * Drives the performance commands as a page does, by name and JSON arguments through a registry,
 * and checks both the returned result and the status events that follow. The fixture builds the
 * context from fakes, so a performance runs on its own thread but against virtual time, recorded
 * inputs and a recorded event sink. A typical test puts a score into the current-score holder,
 * starts a performance, waits until the last status is "waiting", taps the play hotkey and joins
 * the thread. The join comes before the end results are read, since the thread writes to the sink,
 * the input and the shared control until then.
 */
#include "harmonica_ingame/register_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/fake/fake_input.h"
#include "platform/fake/fake_input_clock.h"
#include "platform/fake/fake_system.h"
#include "recording_sink.h"
#include "shell/registry_call.h"

namespace korrin::ingame {
namespace {

using namespace std::chrono_literals;
using platform::fake::FakeInput;
using platform::fake::FakeSystem;
using platform::fake::VirtualClock;
using testing::RecordingSink;

// One C5 of a quarter note at 120 bpm.
const std::vector<std::uint8_t> kOneNote = {
    'M',  'T',  'h', 'd', 0,    0,    0,    6,  0,  0,    0,    1,    0x01, 0xE0,  //
    'M',  'T',  'r', 'k', 0,    0,    0,    13,                                    //
    0x00, 0x90, 72,  100, 0x83, 0x60, 0x80, 72, 64, 0x00, 0xFF, 0x2F, 0x00};

// The virtual-key code of F8, the play hotkey that a start without hotkeys falls back to.
constexpr std::uint32_t kF8 = 119;
// A play hotkey nobody presses, for a performance that must keep waiting.
const Json kWaitingHotkeys = {{"play", 81}, {"stop", 120}, {"slower", 117}, {"faster", 118}};

// Polls in real time, because the condition depends on what another thread does: 500 checks 10 ms
// apart, so it gives up after about 5 seconds.
template <class Condition>
bool eventually(Condition condition) {
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

class CommandsTest : public ::testing::Test {
 protected:
  // The test's name in the path keeps the tests of one run apart, so none finds the saved key
  // settings or local scores of another. Nothing is created here; a test that needs a file makes
  // its directories first.
  CommandsTest()
      : data_dir(std::filesystem::temp_directory_path() /
                 ("korrin-ingame-" +
                  std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        local_scores(data_dir) {
    register_ingame_commands(registry, context, last_status);
  }
  // The stop flag is set before the join, as a performance left waiting for a hotkey nobody
  // presses would otherwise block it. The files go last, when the thread can no longer use the
  // saved key settings.
  ~CommandsTest() override {
    context.control->stop_requested = true;
    performer.join();
    std::filesystem::remove_all(data_dir);
  }

  // Calls a performance command as a page does, through the registered command.
  Result<Json> call(const std::string& name, const Json& args = Json::object()) {
    return shell::testing::call_registered(registry, name, args, sink);
  }
  Result<Json> start_cached(const Json& args) {
    return call("start_harmonica_ingame_cached", args);
  }

  // Looks at the last status alone, so the "waiting" of an earlier performance stops counting once
  // a new start has sent "fetching". One copy of the list serves both checks, as the performer
  // thread may add to the sink in between.
  bool waiting() const {
    const auto statuses = sink.statuses();
    return !statuses.empty() && statuses.back()["phase"] == "waiting";
  }

  // The player presses the play hotkey once the performance waits for it, and it plays to the
  // end.
  void play_to_the_end() {
    // A failed assertion returns from this helper but not from the calling test; the destructor
    // then still ends the performance.
    ASSERT_TRUE(eventually([&] { return waiting(); }));
    input.tap_key(kF8);
    performer.join();
  }

  // Starts a performance of song "a" that keeps waiting for its play hotkey.
  void start_waiting_performance() {
    current.put("a", kOneNote);
    ASSERT_TRUE(start_cached({{"songId", "a"}, {"hotkeys", kWaitingHotkeys}}));
    ASSERT_TRUE(eventually([&] { return waiting(); }));
  }

  // The order of declaration matters: data_dir is used to build note_repeat and local_scores,
  // clock to build input and sink, and context is handed nearly everything above it, so it comes
  // after them.
  std::filesystem::path data_dir;
  VirtualClock clock;
  FakeInput input{clock};
  NoteKeyRepeat note_repeat{input, data_dir / kNoteKeyRepeatFile};
  FakeSystem system;
  RecordingSink sink{clock};
  harmonica::CurrentScore current;
  harmonica::LocalScoreStore local_scores;
  PerformanceThread performer;
  std::vector<std::string> fetched;
  IngameContext context{
      std::make_shared<PlayControl>(),
      current,
      local_scores,
      sink,
      input,
      note_repeat,
      clock,
      system,
      performer,
      [this](const std::string& id,
             const std::string& authorization) -> Result<std::vector<std::uint8_t>> {
        // Stands in for the download: it notes the song ID and the authorization it was given and
        // yields the same one-note score whatever the ID.
        fetched.push_back(id + " " + authorization);
        return kOneNote;
      }};
  LastStatus last_status;
  shell::CommandRegistry registry;
};

// The performance already waiting is the witness: a refused start must leave its running flag, its
// stop flag, its hotkeys and the number of statuses as they were.
TEST_F(CommandsTest, InvalidArgumentsFailBeforeAnythingChanges) {
  start_waiting_performance();
  const std::size_t statuses_before = sink.statuses().size();
  const struct {
    Json args;
    bool local;
    std::string error;  // exact, or the key the bridge's message names
    bool exact;
  } cases[] = {
      {{{"songId", "a"}, {"transpose", 1.5}}, false, "transpose", false},
      {{{"songId", "a"}, {"transpose", 2147483648LL}}, false, "transpose", false},
      {{{"songId", "a"}, {"bassFilterBelow", 256}}, false, "bassFilterBelow", false},
      {{{"songId", "a"}, {"bassFilterBelow", -1}}, false, "bassFilterBelow", false},
      {{{"songId", "a"}, {"bassFilterBelow", 0.5}}, false, "bassFilterBelow", false},
      {{{"songId", "a"}, {"speed", "fast"}}, false, "speed", false},
      {{{"speed", 1}}, false, "songId", false},
      {{{"songId", "a"},
        {"hotkeys", {{"play", 119}, {"stop", 119}, {"slower", 117}, {"faster", 118}}}},
       false,
       "快捷键不能重复",
       true},
      {{{"songId", "a"}, {"hotkeys", {119, 120, 117, 255, nullptr, nullptr, nullptr}}},
       false,
       "快捷键无效",
       true},
      {{{"songId", "a"},
        {"hotkeys", {{"play", 119}, {"stop", 120}, {"slower", 7}, {"faster", 118}}}},
       false,
       "快捷键无效",
       true},
      {{{"localId", "../a"}}, true, "本地曲谱 ID 无效", true},
  };
  // The cases sit at the edges: 2147483648 is one more than a signed 32-bit integer holds, 256 and
  // -1 lie just outside 0 to 255, and 119 given to both play and stop is a duplicate. Hotkeys may
  // also come as an array, and there the 255 is refused as a key, not the array as a shape.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    auto result = c.local ? call("start_harmonica_ingame_local", c.args) : start_cached(c.args);
    ASSERT_FALSE(result);
    if (c.exact)
      EXPECT_EQ(result.error(), c.error);
    else
      EXPECT_NE(result.error().find(c.error), std::string::npos) << result.error();
  }
  // The waiting performance goes on with its own hotkeys, and nobody was told anything.
  EXPECT_TRUE(context.control->running);
  EXPECT_FALSE(context.control->stop_requested);
  // 81 comes from kWaitingHotkeys. Most cases would bring 119 instead, by argument or by default,
  // so hotkeys stored before the whole request was validated would show here.
  EXPECT_EQ(context.control->play_vk, 81u);
  EXPECT_EQ(sink.statuses().size(), statuses_before);
}

// The missing elevation is reported by the call itself, before any event is sent or a performance
// runs, so there is no "fetching" for a page to clear.
TEST_F(CommandsTest, AStartWithoutElevationFailsAndSendsNothing) {
  system.set_elevated(false);
  current.put("a", kOneNote);
  auto result = start_cached({{"songId", "a"}});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            "游戏收不到非管理员进程的按键（普通输入框能收到）。需要以管理员身份重启桌面端。");
  EXPECT_TRUE(sink.events().empty());
  EXPECT_FALSE(context.control->running);
}

// Tells two refusals apart: no score is held at all, or the one held belongs to another song. IDs
// are compared with their case, so "A" does not match the held "a".
TEST_F(CommandsTest, CachedStartNeedsTheCurrentScoreOfThatSong) {
  auto none = start_cached({{"songId", "a"}});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "请先查看曲谱");
  current.put("a", kOneNote);
  auto other = start_cached({{"songId", "A"}});
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error(), "请先查看该曲谱");
  // The status stays at "fetching"; the main window turns it into the error.
  EXPECT_EQ(sink.phases(), std::vector<std::string>{"fetching"});
}

TEST_F(CommandsTest, ANewStartStopsTheWaitingPerformanceEvenWhenItThenFails) {
  start_waiting_performance();
  auto failed = start_cached({{"songId", "b"}});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "请先查看该曲谱");
  // The second "fetching" comes from the new start and "stopped" from the old performance, which
  // has ended by the time the failed call returns.
  EXPECT_EQ(sink.phases(),
            (std::vector<std::string>{"fetching", "loaded", "waiting", "fetching", "stopped"}));
  EXPECT_FALSE(context.control->running);
  // A failed start leaves the hotkeys it validated: the defaults here.
  EXPECT_EQ(context.control->play_vk, kF8);

  // The stop that ended the first performance must not carry over, or this one would end before it
  // plays.
  ASSERT_TRUE(start_cached({{"songId", "a"}}));
  play_to_the_end();
  EXPECT_EQ(sink.phases().back(), "done");
  EXPECT_FALSE(input.anything_pressed());
}

// The control is read while the performance still waits for key 81, which nobody taps, so the
// values seen are those the start itself has set.
TEST_F(CommandsTest, AStartSetsHotkeysSpeedBoundsAndSpeedBeforeItsThreadRuns) {
  current.put("a", kOneNote);
  const Json hotkeys = {
      {"play", 81},         {"stop", 87},           {"slower", 65},          {"faster", 68},
      {"playLabel", " Q "}, {"slowerLabel", "   "}, {"fasterLabel", nullptr}};
  ASSERT_TRUE(start_cached({{"songId", "a"},
                            {"speed", 2.0},
                            {"maxSpeed", 1.2},
                            {"hotkeys", hotkeys},
                            {"anyKeyPause", true}}));
  PlayControl& c = *context.control;
  // Speeds are kept in thousandths. The request of 2.0 would be 2000, but the maximum given with
  // it is 1.2, so both end at 1200; the minimum was not given and stays at 500.
  EXPECT_EQ(c.speed, 1200u);
  EXPECT_EQ(c.max_speed, 1200u);
  EXPECT_EQ(c.min_speed, 500u);
  EXPECT_TRUE(c.any_key_pause);
  EXPECT_EQ(c.play_vk, 81u);
  EXPECT_EQ(c.stop_vk, 87u);
  const HotkeyLabels labels = c.labels();
  EXPECT_EQ(labels.play, " Q ");
  // A label of blanks and a null label fall back to the default texts, although the keys
  // themselves are 65 and 68. A label with some text keeps its spaces, as " Q " shows.
  EXPECT_EQ(labels.slower, "F6");
  EXPECT_EQ(labels.faster, "F7");

  // The next start without hotkeys goes back to F8/F9/F6/F7 and drops the any-key pause.
  ASSERT_TRUE(start_cached({{"songId", "a"}}));
  // The performance waiting for key 81 has been replaced by now, and the F8 tap in this helper
  // works because the default hotkeys are back.
  play_to_the_end();
  EXPECT_EQ(c.play_vk, 119u);
  EXPECT_EQ(c.stop_vk, 120u);
  EXPECT_EQ(c.slower_vk, 117u);
  EXPECT_EQ(c.faster_vk, 118u);
  EXPECT_EQ(c.labels().play, "F8");
  EXPECT_FALSE(c.any_key_pause);
  // The speed goes back to 1000 as well and does not stay at the 1200 of the start before.
  EXPECT_EQ(c.speed, 1000u);
  EXPECT_EQ(c.max_speed, 1500u);
}

// With nothing to end, the command still succeeds and leaves its flag set. The next start has to
// clear it, or the new performance would stop without playing.
TEST_F(CommandsTest, StopWithNothingRunningLeavesTheNextStartPlaying) {
  ASSERT_TRUE(call("stop_harmonica_ingame"));
  EXPECT_TRUE(context.control->stop_requested);
  current.put("a", kOneNote);
  ASSERT_TRUE(start_cached({{"songId", "a"}}));
  play_to_the_end();
  EXPECT_EQ(sink.phases(),
            (std::vector<std::string>{"fetching", "loaded", "waiting", "playing", "done"}));
}

TEST_F(CommandsTest, LocalAndOnlineStartsMakeTheirScoreCurrent) {
  {
    // The local store reads an ID from data_dir/harmonica/local/<id>.mid, so "tune-1" means the
    // file written here.
    std::filesystem::create_directories(data_dir / "harmonica" / "local");
    // The enclosing block closes the stream, which puts the bytes in the file before the start
    // reads it.
    std::ofstream file(data_dir / "harmonica" / "local" / "tune-1.mid", std::ios::binary);
    file.write(reinterpret_cast<const char*>(kOneNote.data()),
               static_cast<std::streamsize>(kOneNote.size()));
  }
  ASSERT_TRUE(call("start_harmonica_ingame_local", {{"localId", "tune-1"}}));
  play_to_the_end();
  // The "local:" prefix keeps a local score apart from an online song with the same ID.
  EXPECT_EQ(current.peek_song_id(), "local:tune-1");

  auto missing = call("start_harmonica_ingame_local", {{"localId", "tune-2"}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().rfind("读取本地 MIDI 失败: ", 0), 0u) << missing.error();

  ASSERT_TRUE(call("start_harmonica_ingame",
                   {{"songId", "42"}, {"authorization", "Bearer t"}, {"transpose", 3}}));
  play_to_the_end();
  // One download for the one online start, with the authorization passed on unchanged; the local
  // starts asked for none.
  EXPECT_EQ(fetched, std::vector<std::string>{"42 Bearer t"});
  EXPECT_EQ(current.peek_song_id(), "42");
}

// However a performance ends, the note keys it used repeat again as the player had them, and
// nothing stays saved for the next start.
TEST_F(CommandsTest, EveryEndingGivesTheNoteKeysTheirRepeatSettingBack) {
  constexpr std::uint32_t kF9 = 120;
  const std::filesystem::path saved = data_dir / kNoteKeyRepeatFile;
  const struct {
    const char* ending;
    // Runs while the performance waits for its play hotkey, with the note key's repeat already off
    // but no note played.
    std::function<void()> end;
    const char* phase;
  } endings[] = {
      {"done", [&] { input.tap_key(kF8); }, "done"},
      {"stop command", [&] { ASSERT_TRUE(call("stop_harmonica_ingame")); }, "stopped"},
      {"stop hotkey", [&] { input.tap_key(kF9, 1); }, "stopped"},
      {"refused injection",
       [&] {
         // Aims at the next injection: the number of inputs recorded so far serves as its index,
         // because the fake input has lived through the earlier cases.
         input.refuse_injection(input.records().size());
         input.tap_key(kF8);
       },
       "error"},
      {"a new start that fails",
       [&] {
         ASSERT_FALSE(start_cached({{"songId", "b"}}));
       },
       "stopped"},
      {"closing the program", [&] { performer.stop_and_join(); }, "stopped"},
  };
  current.put("a", kOneNote);
  bool player_setting = false;
  for (const auto& e : endings) {
    SCOPED_TRACE(e.ending);
    // Half the cases begin with the repeat of every key off, as a player may have it.
    player_setting = !player_setting;
    for (std::uint8_t slot = 1; slot <= 8; ++slot) input.set_repeat_setting(slot, player_setting);
    const std::size_t changes_before = input.repeat_changes().size();
    ASSERT_TRUE(start_cached({{"songId", "a"}}));
    ASSERT_TRUE(eventually([&] { return waiting(); }));
    const auto turned_off = input.repeat_changes();
    // The score has one note, so one slot is turned off, and the change is made even in the rounds
    // where the player already had it off.
    ASSERT_EQ(turned_off.size(), changes_before + 1);
    const std::uint8_t used = turned_off.back().slot;
    EXPECT_FALSE(turned_off.back().on);
    // The player's setting is on disk before the first note, so a program that dies during the
    // performance leaves it for the next start.
    EXPECT_TRUE(std::filesystem::exists(saved));

    e.end();
    // After stop_and_join the thread has ended already, so join must allow being called again.
    performer.join();
    EXPECT_EQ(sink.phases().back(), e.phase);
    for (std::uint8_t slot = 1; slot <= 8; ++slot)
      EXPECT_EQ(input.note_key_repeats(slot), player_setting) << int(slot);
    EXPECT_EQ(input.repeat_changes().back(), (FakeInput::RepeatChange{used, player_setting}));
    EXPECT_FALSE(std::filesystem::exists(saved));
  }
  // A start that fails before its performance runs touches no key.
  const std::size_t changes_before = input.repeat_changes().size();
  ASSERT_FALSE(start_cached({{"songId", "b"}}));
  EXPECT_EQ(input.repeat_changes().size(), changes_before);
}

// Works with no performance running, as it changes the shared control. 1.234 becomes 1234
// thousandths without rounding to a step, while 0.49 would be 490 and is raised to the lower bound
// of 500.
TEST_F(CommandsTest, SetSpeedNeedsASpeedAndKeepsItWithinTheBounds) {
  auto missing = call("set_harmonica_play_speed");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("speed"), std::string::npos);
  ASSERT_TRUE(call("set_harmonica_play_speed", {{"speed", 1.234}}));
  EXPECT_EQ(context.control->speed, 1234u);
  ASSERT_TRUE(call("set_harmonica_play_speed", {{"speed", 0.49}}));
  EXPECT_EQ(context.control->speed, 500u);
}

}  // namespace
}  // namespace korrin::ingame
