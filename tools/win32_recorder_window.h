#pragma once
// A plain Win32 window that takes the foreground and notes every key and mouse button message
// it receives, with the QueryPerformanceCounter time at which it read the message. Tests and the
// timing benchmark on Windows play into it to see what a game window would see.
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace korrin::tools {

struct Win32ReceivedInput {
  enum class Kind : std::uint8_t { KeyDown, KeyUp, ButtonDown, ButtonUp };
  std::int64_t t_ns = 0;  // on the QueryPerformanceCounter time line
  Kind kind = Kind::KeyDown;
  unsigned int vk = 0;    // a key's virtual key; a button's 0 left, 1 middle, 2 right
  unsigned int scan = 0;  // a key's scan code as the message carries it
  bool repeat = false;    // a press of a key that was already down
};

std::int64_t qpc_ns();

class Win32RecorderWindow {
 public:
  // Creates the window on a thread of its own, shows it at the top-left corner with the pointer
  // inside it and makes it the foreground window. nullptr when the window cannot be made.
  static std::unique_ptr<Win32RecorderWindow> open();
  ~Win32RecorderWindow();
  Win32RecorderWindow(const Win32RecorderWindow&) = delete;
  Win32RecorderWindow& operator=(const Win32RecorderWindow&) = delete;

  void* handle() const { return window_; }
  // Makes it the foreground window again.
  void take_foreground();
  std::vector<Win32ReceivedInput> inputs() const;

  // Called on the window's thread.
  void record(const Win32ReceivedInput& input);

 private:
  Win32RecorderWindow() = default;

  void* window_ = nullptr;
  unsigned long thread_id_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<Win32ReceivedInput> inputs_;
};

}  // namespace korrin::tools
