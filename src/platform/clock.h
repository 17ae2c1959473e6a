#pragma once
// Monotonic time for the play loop: read the time, sleep until an absolute instant. The real
// clock sleeps; the virtual clock of the tests just moves its time forward.
#include <chrono>

namespace korrin::platform {

// Nanoseconds on a monotonic time line whose origin is the clock's own business.
using Nanos = std::chrono::nanoseconds;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Nanos now() = 0;
  // Returns at or after the deadline; a deadline in the past returns at once.
  virtual void sleep_until(Nanos deadline) = 0;
  void sleep_for(Nanos span) { sleep_until(now() + span); }
  // Returns at the deadline, not some time after it: for the pauses between inputs, where a
  // sleep that ends late would delay every input that follows.
  virtual void sleep_until_exactly(Nanos deadline) { sleep_until(deadline); }
  // Readies the calling thread for short, punctual sleeps (a thread that plays calls it once).
  virtual void prepare_thread() {}
  // While held, idle processors stay ready to run a thread that wakes instead of resting, which
  // on a virtual machine can delay a wake-up by milliseconds. Held for as long as a performance
  // runs, since it keeps the processors busy; holds nest.
  virtual void hold_prompt_wakeups() {}
  virtual void release_prompt_wakeups() {}
};

// Holds prompt wake-ups for the lifetime of the object.
class PromptWakeups {
 public:
  explicit PromptWakeups(Clock& clock) : clock_(clock) { clock_.hold_prompt_wakeups(); }
  ~PromptWakeups() { clock_.release_prompt_wakeups(); }
  PromptWakeups(const PromptWakeups&) = delete;
  PromptWakeups& operator=(const PromptWakeups&) = delete;

 private:
  Clock& clock_;
};

}  // namespace korrin::platform
