// The real clock and timing set-up on Windows: QueryPerformanceCounter for the time, a
// high-resolution waitable timer per sleeping thread for absolute deadlines, and a 1 ms system
// timer resolution with power throttling off for the whole process.
#include <windows.h>
// After windows.h, whose types it uses.
#include <mmsystem.h>

#include <chrono>

#include "platform/timing.h"

namespace korrin::platform {
namespace {

// Not yet in every SDK's headers; the flag's value is fixed by the system.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
constexpr DWORD CREATE_WAITABLE_TIMER_HIGH_RESOLUTION = 0x2;
#endif

// How early an exact sleep wakes to wait out the rest awake: a timer wake-up comes up to a few
// hundred microseconds late even at high resolution.
constexpr Nanos kWakeAhead = std::chrono::microseconds(500);

// A waitable timer for the calling thread: high resolution where the system has it, else an
// ordinary one (1 ms steps once the timer resolution is raised). nullptr when neither can be
// made; sleeps then fall back to Sleep.
HANDLE thread_timer() {
  struct Timer {
    HANDLE handle;
    Timer() {
      handle = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                      TIMER_ALL_ACCESS);
      if (handle == nullptr) handle = CreateWaitableTimerW(nullptr, TRUE, nullptr);
    }
    ~Timer() {
      if (handle != nullptr) CloseHandle(handle);
    }
  };
  thread_local Timer timer;
  return timer.handle;
}

class Win32Clock : public Clock {
 public:
  Win32Clock() {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    frequency_ = frequency.QuadPart;
  }

  Nanos now() override {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    const long long whole = counter.QuadPart / frequency_;
    const long long part = counter.QuadPart % frequency_;
    return Nanos(whole * 1000000000LL + part * 1000000000LL / frequency_);
  }

  // Waits in relative steps until the absolute deadline: a timer wake-up that comes early (the
  // timer's own rounding) sleeps again for the rest.
  void sleep_until(Nanos deadline) override {
    HANDLE timer = thread_timer();
    for (Nanos left = deadline - now(); left.count() > 0; left = deadline - now()) {
      if (timer == nullptr) {
        Sleep(static_cast<DWORD>((left.count() + 999999) / 1000000));
        continue;
      }
      LARGE_INTEGER due{};
      due.QuadPart = -((left.count() + 99) / 100);  // negative: relative, in 100 ns units
      if (!SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
        Sleep(static_cast<DWORD>((left.count() + 999999) / 1000000));
        continue;
      }
      WaitForSingleObject(timer, INFINITE);
    }
  }

  void sleep_until_exactly(Nanos deadline) override {
    sleep_until(deadline - kWakeAhead);
    while (now() < deadline) {
    }
  }

  void prepare_thread() override { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST); }

 private:
  long long frequency_ = 1;
};

}  // namespace

Clock& monotonic_clock() {
  static Win32Clock clock;
  return clock;
}

void prepare_process_timing() {
  PROCESS_POWER_THROTTLING_STATE throttling{};
  throttling.Version = PROCESS_POWER_THROTTLING_CURRENT_VERSION;
  throttling.ControlMask =
      PROCESS_POWER_THROTTLING_EXECUTION_SPEED | PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION;
  throttling.StateMask = 0;
  SetProcessInformation(GetCurrentProcess(), ProcessPowerThrottling, &throttling,
                        sizeof throttling);
  SetPriorityClass(GetCurrentProcess(), ABOVE_NORMAL_PRIORITY_CLASS);
  timeBeginPeriod(1);
}

}  // namespace korrin::platform
