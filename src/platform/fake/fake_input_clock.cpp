#include "platform/fake/fake_input_clock.h"

#include <thread>

namespace korrin::platform::fake {

Nanos VirtualClock::now() { return Nanos(now_.load()); }

void VirtualClock::sleep_until(Nanos deadline) {
  Nanos::rep current = now_.load();
  while (current < deadline.count() && !now_.compare_exchange_weak(current, deadline.count())) {
  }
  // A thread that waits on virtual time for another thread's request would otherwise spin
  // without ever letting that thread run on a busy machine.
  std::this_thread::yield();
}

}  // namespace korrin::platform::fake
