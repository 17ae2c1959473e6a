#pragma once
// Where a performance stands, as the event "harmonica-ingame" tells every window.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/event_sink.h"
#include "common/json_number.h"
#include "harmonica_ingame/play_control.h"

namespace korrin::ingame {

enum class PerformancePhase : std::uint8_t {
  Fetching,
  Loaded,
  Waiting,
  Playing,
  Paused,
  Done,
  Stopped,
  Error,
};

// "fetching", "loaded", "waiting", "playing", "paused", "done", "stopped", "error".
const char* phase_name(PerformancePhase phase);
// The phase of that name; empty for any other text.
std::optional<PerformancePhase> phase_named(std::string_view name);

struct PerformanceStatus {
  PerformancePhase phase = PerformancePhase::Fetching;
  std::string message;
  std::optional<std::uint64_t> elapsed_ms;   // "playing" and "paused" only
  std::optional<std::uint64_t> duration_ms;  // "playing" and "paused" only
  std::optional<HotkeyLabels> labels;        // always when the native side sends it
};

// Keys in the record's order; absent values leave their keys out.
Json to_json(const PerformanceStatus& status);

// round(max(seconds, 0) × 1000), halves away from zero, saturating at the largest u64.
std::uint64_t ms_of_seconds(double seconds);

inline constexpr const char* kStatusEvent = "harmonica-ingame";
inline constexpr const char* kSpeedEvent = "harmonica-speed";

inline constexpr const char* kFetchingMessage = "正在加载曲谱";
inline constexpr const char* kLoadedMessage = "曲谱加载成功";
inline constexpr const char* kDoneMessage = "演奏结束";
inline constexpr const char* kStoppedMessage = "已停止";
inline constexpr const char* kKeyInjectionFailed = "SendInput 发键失败，可尝试用管理员运行桌面端";
inline constexpr const char* kButtonInjectionFailed =
    "SendInput 鼠标失败，可尝试用管理员运行桌面端";

// "按 " + play label + " 开始播放".
std::string waiting_message(const std::string& play_label);

// A position in the score, for the statuses that carry one.
struct ScorePosition {
  double position = 0;  // seconds of score time
  double total = 0;
};

// Builds the status with the labels of `control` and emits it; a failed emit is ignored.
void send_status(EventSink& events, const PlayControl& control, PerformancePhase phase,
                 std::string message, std::optional<ScorePosition> at = std::nullopt);

}  // namespace korrin::ingame
