// The player's repeat setting of the note keys survives a program that dies mid-performance:
// it stays saved until it is given back.
#include "harmonica_ingame/note_key_repeat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/fake/fake_input.h"
#include "platform/fake/fake_input_clock.h"

namespace korrin::ingame {
namespace {

using platform::fake::FakeInput;
using platform::fake::VirtualClock;

class NoteKeyRepeatTest : public ::testing::Test {
 protected:
  NoteKeyRepeatTest() {
    std::random_device rd;
    dir = std::filesystem::temp_directory_path() / ("korrin-repeat-" + std::to_string(rd()));
  }
  ~NoteKeyRepeatTest() override { std::filesystem::remove_all(dir); }

  std::string saved_text() const {
    std::ifstream in(dir / kNoteKeyRepeatFile);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  void save_text(const std::string& text) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / kNoteKeyRepeatFile) << text;
  }

  std::filesystem::path dir;
  VirtualClock clock;
  FakeInput input{clock};
};

TEST_F(NoteKeyRepeatTest, TurningOffSavesThePlayersSettingFirstAndRestoringRemovesIt) {
  input.set_repeat_setting(2, false);
  NoteKeyRepeat repeat(input, dir / kNoteKeyRepeatFile);
  repeat.turn_off({1, 2, 8});
  EXPECT_EQ(saved_text(), "{\n  \"1\": true,\n  \"2\": false,\n  \"8\": true\n}");
  for (std::uint8_t slot : {1, 2, 8}) EXPECT_EQ(input.note_key_repeats(slot), false);
  EXPECT_EQ(input.note_key_repeats(3), true);

  repeat.restore();
  EXPECT_EQ(input.note_key_repeats(1), true);
  EXPECT_EQ(input.note_key_repeats(2), false);
  EXPECT_EQ(input.note_key_repeats(8), true);
  EXPECT_FALSE(std::filesystem::exists(dir / kNoteKeyRepeatFile));
}

// The next start gives back what a run that died left saved, and only what a slot and a setting
// say; a file it cannot read gives nothing back and goes.
TEST_F(NoteKeyRepeatTest, TheNextStartGivesBackWhatWasLeftSaved) {
  const struct {
    const char* saved;
    std::vector<bool> after;  // slots 1..8, all off before
  } cases[] = {
      {R"({"1": true, "3": false, "7": true})", {1, 0, 0, 0, 0, 0, 1, 0}},
      {R"({"0": true, "9": true, "12": true, "2": "yes", "4": true})", {0, 0, 0, 1, 0, 0, 0, 0}},
      {"not json", {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    for (std::uint8_t slot = 1; slot <= 8; ++slot) input.set_repeat_setting(slot, false);
    save_text(c.saved);
    NoteKeyRepeat(input, dir / kNoteKeyRepeatFile).restore_left_over();
    for (std::uint8_t slot = 1; slot <= 8; ++slot)
      EXPECT_EQ(input.note_key_repeats(slot), c.after[slot - 1]) << int(slot);
    EXPECT_FALSE(std::filesystem::exists(dir / kNoteKeyRepeatFile));
  }
  // Nothing saved: nothing changes.
  const std::size_t changes = input.repeat_changes().size();
  NoteKeyRepeat(input, dir / kNoteKeyRepeatFile).restore_left_over();
  EXPECT_EQ(input.repeat_changes().size(), changes);
}

// A setting that cannot be given back stays saved; a performance meanwhile keeps the player's
// own setting rather than the one it finds turned off.
TEST_F(NoteKeyRepeatTest, WhatCannotBeGivenBackStaysSavedForLater) {
  input.set_repeat_setting(5, false);
  save_text(R"({"5": true})");
  NoteKeyRepeat repeat(input, dir / kNoteKeyRepeatFile);
  input.refuse_repeat_changes(true);
  repeat.restore_left_over();
  EXPECT_EQ(saved_text(), R"({"5": true})");
  EXPECT_EQ(input.note_key_repeats(5), false);

  input.refuse_repeat_changes(false);
  repeat.turn_off({5, 6});
  EXPECT_EQ(saved_text(), "{\n  \"5\": true,\n  \"6\": true\n}");
  repeat.restore();
  EXPECT_EQ(input.note_key_repeats(5), true);
  EXPECT_EQ(input.note_key_repeats(6), true);
  EXPECT_FALSE(std::filesystem::exists(dir / kNoteKeyRepeatFile));
}

}  // namespace
}  // namespace korrin::ingame
