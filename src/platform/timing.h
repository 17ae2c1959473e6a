#pragma once
// The real monotonic clock and the process-wide timing set-up that precise input needs.
#include "platform/clock.h"

namespace korrin::platform {

// The system's monotonic clock with absolute-deadline sleeps. Shared by the whole process.
Clock& monotonic_clock();

// Done once at program start, before other threads exist, so that they inherit it: fine timer
// slack and a raised scheduling priority where the process may have them. Failures are ignored.
void prepare_process_timing();

}  // namespace korrin::platform
