// The real clock and timing set-up on Linux. POSIX only: the dry run uses them without a display.
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "platform/timing.h"

namespace korrin::platform {
namespace {

// The finest timer slack the kernel takes: a sleep then ends within microseconds of its
// deadline instead of the default 50 µs of slack.
constexpr unsigned long kTimerSlackNs = 1;
// Above every ordinary thread, below the kernel's own real-time work.
constexpr int kPlayThreadRealtimePriority = 10;
// "Above normal": ahead of ordinary processes without starving them.
constexpr int kProcessNice = -5;
// How early an exact sleep wakes to wait out the rest awake. A sleep ends up to some tens of
// microseconds late, more on a busy or virtual machine; the waiting costs at most this long.
constexpr Nanos kWakeAhead = std::chrono::microseconds(200);

class MonotonicClock : public Clock {
 public:
  Nanos now() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return Nanos(static_cast<Nanos::rep>(ts.tv_sec) * 1000000000 + ts.tv_nsec);
  }

  // An absolute deadline: the time spent before the call does not lengthen the sleep.
  void sleep_until(Nanos deadline) override {
    if (deadline.count() <= 0) return;
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(deadline.count() / 1000000000);
    ts.tv_nsec = static_cast<long>(deadline.count() % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
  }

  void sleep_until_exactly(Nanos deadline) override {
    sleep_until(deadline - kWakeAhead);
    while (now() < deadline) {
    }
  }

  // The playing thread sleeps at least every 8 ms, so real-time priority cannot starve the
  // machine; it only keeps busy neighbours from delaying its wake-ups. Refused without the
  // privilege, which is fine.
  void prepare_thread() override {
    prctl(PR_SET_TIMERSLACK, kTimerSlackNs, 0, 0, 0);
    sched_param param{};
    param.sched_priority = kPlayThreadRealtimePriority;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
  }

  // A request for zero wake-up latency makes idle processors poll rather than halt; it lasts
  // while the file stays open. Refused without the privilege, which is fine.
  void hold_prompt_wakeups() override {
    std::lock_guard lock(latency_mutex_);
    if (latency_holds_++ > 0) return;
    latency_request_ = open("/dev/cpu_dma_latency", O_WRONLY | O_CLOEXEC);
    const std::int32_t no_latency = 0;
    if (latency_request_ >= 0 &&
        write(latency_request_, &no_latency, sizeof no_latency) != sizeof no_latency) {
      close(latency_request_);
      latency_request_ = -1;
    }
  }

  void release_prompt_wakeups() override {
    std::lock_guard lock(latency_mutex_);
    if (--latency_holds_ > 0) return;
    if (latency_request_ >= 0) close(latency_request_);
    latency_request_ = -1;
  }

 private:
  std::mutex latency_mutex_;
  int latency_holds_ = 0;
  int latency_request_ = -1;
};

}  // namespace

Clock& monotonic_clock() {
  static MonotonicClock clock;
  return clock;
}

void prepare_process_timing() {
  prctl(PR_SET_TIMERSLACK, kTimerSlackNs, 0, 0, 0);
  setpriority(PRIO_PROCESS, 0, kProcessNice);
}

}  // namespace korrin::platform
