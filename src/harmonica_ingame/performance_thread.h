#pragma once
// The one thread of the process that performs. A start first makes the previous performance
// stop and end; only then may it begin another, so two threads never inject at once.
#include <memory>
#include <mutex>
#include <thread>

#include "common/result.h"
#include "harmonica_ingame/play_loop.h"

namespace korrin::ingame {

inline constexpr const char* kPreviousStillRunning = "上一次演奏还没有结束，请稍后再试";
inline constexpr const char* kThreadRefusedPrefix = "无法启动演奏线程: ";

class PerformanceThread {
 public:
  PerformanceThread() = default;
  PerformanceThread(const PerformanceThread&) = delete;
  PerformanceThread& operator=(const PerformanceThread&) = delete;
  // Stops a performance still running and waits for its thread.
  ~PerformanceThread();

  // Held by a start from its stop request to the new thread, so starts run one at a time.
  std::mutex& start_mutex() { return start_mutex_; }

  // If a performance runs, requests its stop and waits until `running` turns false, checking
  // every 20 ms for at most 3 s. False when it is still running then.
  bool stop_previous(PlayControl& control);

  // Runs the job on a new thread. The previous performance must have ended (stop_previous).
  // Fails with kThreadRefusedPrefix and the system's text when no thread can be made.
  Status start(PerformanceJob job);

  // Waits until the current performance's thread has ended.
  void join();

  // Asks a running performance to stop and waits for its thread, which releases everything it
  // holds before it ends.
  void stop_and_join();

 private:
  std::mutex start_mutex_;
  std::mutex thread_mutex_;
  std::thread thread_;
  std::shared_ptr<PlayControl> control_;
};

}  // namespace korrin::ingame
