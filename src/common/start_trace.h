#pragma once
// Start-up milestones for scripts/bench-start. When the environment variable KORRIN_START_TRACE
// holds the monotonic clock's reading (in nanoseconds) at the moment the program was executed,
// each milestone prints "start-trace <name> <milliseconds since then>" to stderr; otherwise it
// does nothing. Safe from any thread.
#include <string_view>

namespace korrin {

void start_trace(std::string_view milestone);

}  // namespace korrin
