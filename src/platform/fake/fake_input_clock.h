#pragma once
// A clock whose time moves only when someone sleeps on it, so a performance of minutes runs in
// milliseconds and every instant it sees is reproducible.
#include <atomic>

#include "platform/clock.h"

namespace korrin::platform::fake {

class VirtualClock : public Clock {
 public:
  Nanos now() override;
  // Jumps to the deadline at once.
  void sleep_until(Nanos deadline) override;

 private:
  std::atomic<Nanos::rep> now_{0};
};

}  // namespace korrin::platform::fake
