#pragma once
// Held note keys reach the game as one press each only while the system does not repeat them,
// and an X server repeats injected keys too. A performance turns the repeat of its note keys off
// and gives the player's own setting back when it ends, however it ends. What it took is saved
// in the data folder until it is given back, so that a program that died mid-performance gives
// it back at its next start.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "platform/input.h"

namespace korrin::ingame {

inline constexpr const char* kNoteKeyRepeatFile = "note-key-repeat.json";

class NoteKeyRepeat {
 public:
  NoteKeyRepeat(platform::Input& input, std::filesystem::path file)
      : input_(input), file_(std::move(file)) {}

  // Gives back what an earlier run left saved. A setting that cannot be given back stays saved.
  void restore_left_over();

  // Saves the player's setting of each slot not saved yet, then turns the repeat of every slot
  // given off. A setting that cannot be read is left alone. When the file cannot be written the
  // setting is still turned off, and given back from memory at the end.
  void turn_off(const std::set<std::uint8_t>& slots);

  // Gives every saved setting back; the file goes once nothing is left to give back.
  void restore();

 private:
  void restore_locked();
  void save_locked();

  std::mutex mutex_;
  platform::Input& input_;
  std::filesystem::path file_;
  std::map<std::uint8_t, bool> saved_;  // slot → whether the system repeated it before
};

}  // namespace korrin::ingame
