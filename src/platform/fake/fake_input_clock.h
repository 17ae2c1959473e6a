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
  void hold_prompt_wakeups() override { ++prompt_wakeup_holds_; }
  void release_prompt_wakeups() override { --prompt_wakeup_holds_; }
  int prompt_wakeup_holds() const { return prompt_wakeup_holds_; }

 private:
  std::atomic<Nanos::rep> now_{0};
  std::atomic<int> prompt_wakeup_holds_{0};
};

}  // namespace korrin::platform::fake
