/*
 * Prints the time from program execution to each milestone, measured against a start reading taken
 * from the environment.
 */
#include "common/start_trace.h"

#include <time.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace korrin {
namespace {

std::optional<std::int64_t> exec_time_ns() {
  const char* value = std::getenv("KORRIN_START_TRACE");
  if (value == nullptr) return std::nullopt;
  std::int64_t ns = 0;
  const char* end = value + std::strlen(value);
  auto [rest, error] = std::from_chars(value, end, ns);
  // Trailing characters, as in "12x", make the value unusable and turn tracing off.
  if (error != std::errc() || rest != end) return std::nullopt;
  return ns;
}

}  // namespace

void start_trace(std::string_view milestone) {
  // Parsed on the first call and kept, so later milestones share one origin.
  static const std::optional<std::int64_t> exec_ns = exec_time_ns();
  if (!exec_ns) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::int64_t now_ns = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  // A difference of 2500000 ns prints as 2.5.
  std::fprintf(stderr, "start-trace %.*s %.1f\n", static_cast<int>(milestone.size()),
               milestone.data(), static_cast<double>(now_ns - *exec_ns) / 1e6);
}

}  // namespace korrin
