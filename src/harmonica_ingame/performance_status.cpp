/*
 * Builds the status messages that tell the windows how a performance is going. send_status gathers
 * phase, message, key labels and optional position, converts them to JSON and emits the event. The
 * phase names serve both directions: written into the payload, and looked up again to recognise
 * one.
 */
#include "harmonica_ingame/performance_status.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korrin::ingame {

const char* phase_name(PerformancePhase phase) {
  switch (phase) {
    case PerformancePhase::Fetching:
      return "fetching";
    case PerformancePhase::Loaded:
      return "loaded";
    case PerformancePhase::Waiting:
      return "waiting";
    case PerformancePhase::Playing:
      return "playing";
    case PerformancePhase::Paused:
      return "paused";
    case PerformancePhase::Done:
      return "done";
    case PerformancePhase::Stopped:
      return "stopped";
    case PerformancePhase::Error:
      return "error";
  }
  return "";
}

std::optional<PerformancePhase> phase_named(std::string_view name) {
  // Walks the enum by number, so the phases must stay consecutive, with Fetching first and Error
  // last.
  for (auto phase = PerformancePhase::Fetching; phase <= PerformancePhase::Error;
       phase = static_cast<PerformancePhase>(static_cast<int>(phase) + 1)) {
    if (name == phase_name(phase)) return phase;
  }
  return std::nullopt;
}

Json to_json(const PerformanceStatus& status) {
  Json j = Json::object();
  j["phase"] = phase_name(status.phase);
  j["message"] = status.message;
  // Optional parts that are absent get no key at all, rather than a null.
  if (status.elapsed_ms) j["elapsed_ms"] = *status.elapsed_ms;
  if (status.duration_ms) j["duration_ms"] = *status.duration_ms;
  if (status.labels) {
    j["play_key"] = status.labels->play;
    j["slower_key"] = status.labels->slower;
    j["faster_key"] = status.labels->faster;
  }
  return j;
}

std::uint64_t ms_of_seconds(double seconds) {
  if (!(seconds > 0)) return 0;  // also NaN
  // Rounds to the nearest millisecond: 1.5 gives 1500, and 0.0004 gives 0.
  const double ms = std::round(seconds * 1000);
  // 2^64 is exact as a double; anything from there on does not fit.
  if (ms >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(ms);
}

std::string waiting_message(const std::string& play_label) {
  return "按 " + play_label + " 开始播放";
}

void send_status(EventSink& events, const PlayControl& control, PerformancePhase phase,
                 std::string message, std::optional<ScorePosition> at) {
  PerformanceStatus status{phase, std::move(message), std::nullopt, std::nullopt, control.labels()};
  if (at) {
    // The total comes first because it caps the elapsed time: position 61.2 of 60 seconds is sent
    // as 60000 of 60000.
    status.duration_ms = ms_of_seconds(at->total);
    status.elapsed_ms = std::min(ms_of_seconds(at->position), *status.duration_ms);
  }
  // The conversion to JSON is inside the try as well, so its exceptions are swallowed too.
  try {
    events.emit(kStatusEvent, to_json(status));
  } catch (const std::exception&) {
    // A window that cannot be reached must not end the performance.
  }
}

}  // namespace korrin::ingame
