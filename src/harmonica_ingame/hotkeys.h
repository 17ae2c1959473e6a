#pragma once
// The player's four performance hotkeys: the record a start receives, its defaults and checks.
#include <cstdint>
#include <optional>
#include <string>

#include "common/json_number.h"
#include "common/result.h"

namespace korrin::ingame {

struct HarmonicaHotkeys {
  std::int32_t play = 119;
  std::int32_t stop = 120;
  std::int32_t slower = 117;
  std::int32_t faster = 118;
  std::optional<std::string> play_label;
  std::optional<std::string> slower_label;
  std::optional<std::string> faster_label;
};

// What a performance keeps of its hotkeys: the validated codes and the labels to show.
struct HotkeySettings {
  std::uint32_t play_vk = 119;    // F8
  std::uint32_t stop_vk = 120;    // F9
  std::uint32_t slower_vk = 117;  // F6
  std::uint32_t faster_vk = 118;  // F7
  std::string play_label = "F8";
  std::string slower_label = "F6";
  std::string faster_label = "F7";

  bool operator==(const HotkeySettings&) const = default;
};

inline constexpr const char* kHotkeyInvalid = "快捷键无效";
inline constexpr const char* kHotkeyRepeated = "快捷键不能重复";

// Reads the `hotkeys` argument: an object with the seven keys or an array of the seven values.
// The error describes the type fault; the bridge reports it as unreadable arguments.
Result<HarmonicaHotkeys> parse_hotkeys(const Json& value);

// Absent hotkeys give the defaults; blank labels give the default labels.
Result<HotkeySettings> validate_hotkeys(const std::optional<HarmonicaHotkeys>& hotkeys);

// True when the UTF-8 text holds nothing but Unicode white space.
bool is_blank(const std::string& text);

}  // namespace korrin::ingame
