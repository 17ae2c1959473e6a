/*
 * Copies hotkey codes and labels into the shared control, and hands the labels back as one copy
 * made under the mutex.
 */
#include "harmonica_ingame/play_control.h"

#include <system_error>

namespace korrin::ingame {

HotkeyLabels PlayControl::labels() const {
  try {
    std::lock_guard lock(labels_mutex_);
    return labels_;
  } catch (const std::system_error&) {
    return HotkeyLabels{};
  }
}

void PlayControl::store_hotkeys(const HotkeySettings& hotkeys) {
  play_vk = hotkeys.play_vk;
  stop_vk = hotkeys.stop_vk;
  slower_vk = hotkeys.slower_vk;
  faster_vk = hotkeys.faster_vk;
  // The codes above are stored before this lock, each on its own.
  std::lock_guard lock(labels_mutex_);
  labels_ = {hotkeys.play_label, hotkeys.slower_label, hotkeys.faster_label};
}

}  // namespace korrin::ingame
