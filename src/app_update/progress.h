#pragma once
// The "app-update-progress" events of a download: a first one, then at most one per 80 ms, then
// a final one.
#include <chrono>
#include <cstdint>
#include <optional>

#include "common/json_number.h"

namespace korrin::app_update {

inline constexpr std::chrono::milliseconds kProgressInterval{80};

// {"received", "total", "fraction"}; fraction is received / total capped at 1, or 0 without a
// total.
Json progress_payload(std::uint64_t received, std::optional<std::uint64_t> total);

class ProgressPacer {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // The first event was sent at `start`.
  explicit ProgressPacer(TimePoint start) : last_(start) {}

  // Whether an event is due after a chunk that arrived at `now`; when it is, the interval starts
  // again from `now`.
  bool due(TimePoint now);

 private:
  TimePoint last_;
};

}  // namespace korrin::app_update
