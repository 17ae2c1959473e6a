#pragma once
// GTK may only be touched from the thread that runs its main loop. Work from other threads is
// handed to that thread; a caller that needs the result waits for it.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>

namespace korrin::platform::gtk {

// Records the calling thread as the main thread. Called once, before the main loop runs.
void mark_main_thread();
bool on_main_thread();

// Runs `work` on the main thread later; safe from any thread.
void post_to_main(std::function<void()> work);

// Runs `work` on the main thread and returns its result; at once when already there. The main
// thread must not be waiting for the caller meanwhile.
template <class Work>
auto run_on_main(Work work) -> std::invoke_result_t<Work> {
  using Value = std::invoke_result_t<Work>;
  if (on_main_thread()) return work();
  std::mutex mutex;
  std::condition_variable done;
  std::optional<Value> result;
  post_to_main([&] {
    Value value = work();
    std::lock_guard lock(mutex);
    result.emplace(std::move(value));
    done.notify_one();
  });
  std::unique_lock lock(mutex);
  done.wait(lock, [&] { return result.has_value(); });
  return std::move(*result);
}

}  // namespace korrin::platform::gtk
