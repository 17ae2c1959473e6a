#include "harmonica_ingame/performance_thread.h"

#include <chrono>
#include <system_error>

namespace korrin::ingame {
namespace {

using namespace std::chrono_literals;

// Measured on the real clock even when the performance runs on a virtual one: it bounds how
// long a command blocks its caller.
constexpr auto kStopWait = 3s;
constexpr auto kStopPoll = 20ms;

}  // namespace

PerformanceThread::~PerformanceThread() { stop_and_join(); }

bool PerformanceThread::stop_previous(PlayControl& control) {
  if (!control.running) return true;
  control.stop_requested = true;
  const auto deadline = std::chrono::steady_clock::now() + kStopWait;
  while (control.running) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kStopPoll);
  }
  return true;
}

Status PerformanceThread::start(PerformanceJob job) {
  std::lock_guard lock(thread_mutex_);
  // `running` is the thread's last act, so this join waits only for it to return.
  if (thread_.joinable()) thread_.join();
  control_ = job.control;
  try {
    thread_ = std::thread([job = std::move(job)]() mutable { run_performance(std::move(job)); });
  } catch (const std::system_error& e) {
    return Error{std::string(kThreadRefusedPrefix) + e.what()};
  }
  return ok_status();
}

void PerformanceThread::join() {
  std::lock_guard lock(thread_mutex_);
  if (thread_.joinable()) thread_.join();
}

void PerformanceThread::stop_and_join() {
  std::lock_guard lock(thread_mutex_);
  if (control_) control_->stop_requested = true;
  if (thread_.joinable()) thread_.join();
}

}  // namespace korrin::ingame
