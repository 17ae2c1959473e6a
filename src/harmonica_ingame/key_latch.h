#pragma once
// A hotkey read by polling the global key state: a press is a poll that finds the key down
// after a poll that found it up, so a key already held when the latch is made is no press.
#include <cstdint>

#include "platform/input.h"

namespace korrin::ingame {

class KeyLatch {
 public:
  KeyLatch(std::uint32_t vk, bool down) : vk_(vk), was_down_(down) {}
  KeyLatch(std::uint32_t vk, platform::Input& input) : KeyLatch(vk, input.key_down(vk)) {}

  // Reads the key once; true when it went down since the previous poll.
  bool pressed(platform::Input& input) {
    const bool down = input.key_down(vk_);
    const bool press = down && !was_down_;
    was_down_ = down;
    return press;
  }
  // Takes the key as up, so the next poll that finds it down is a press.
  void mark_up() { was_down_ = false; }
  void reset(platform::Input& input) { was_down_ = input.key_down(vk_); }

 private:
  std::uint32_t vk_;
  bool was_down_;
};

}  // namespace korrin::ingame
