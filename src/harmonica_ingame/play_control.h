#pragma once
// The performance's shared state: the commands write it, the performance thread polls it. Every
// number and flag is a single atomic cell read and written on its own; only the three labels
// sit behind a mutex.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "harmonica_ingame/hotkeys.h"

namespace korrin::ingame {

// Display labels of the play, slower and faster hotkeys.
struct HotkeyLabels {
  std::string play = "F8";
  std::string slower = "F6";
  std::string faster = "F7";
};

class PlayControl {
 public:
  // Speeds in thousandths of the score tempo.
  std::atomic<std::uint32_t> speed{1000};
  std::atomic<std::uint32_t> min_speed{500};
  std::atomic<std::uint32_t> max_speed{1500};
  // Virtual-key codes of the hotkeys.
  std::atomic<std::uint32_t> play_vk{119};
  std::atomic<std::uint32_t> stop_vk{120};
  std::atomic<std::uint32_t> slower_vk{117};
  std::atomic<std::uint32_t> faster_vk{118};
  std::atomic<bool> stop_requested{false};
  std::atomic<bool> running{false};
  std::atomic<bool> any_key_pause{false};

  // A reader that cannot take the mutex gets the default labels.
  HotkeyLabels labels() const;
  // Stores the codes and the labels of validated hotkeys.
  void store_hotkeys(const HotkeySettings& hotkeys);

 private:
  mutable std::mutex labels_mutex_;
  HotkeyLabels labels_;
};

}  // namespace korrin::ingame
