/*
 * Opens a small popup window on its own thread and stores the key and mouse button messages that
 * reach it, each stamped with a nanosecond time. The window thread creates the window, pumps its
 * messages and destroys it, while the opening thread waits on a promise until creation has
 * succeeded or failed. The window procedure finds its recorder through the window's user data and
 * appends to a list under a mutex, which callers copy out. Destruction ends the message loop with
 * a quit message and joins the thread.
 */
#include "tools/win32_recorder_window.h"

#include <windows.h>

#include <future>

namespace korrin::tools {
namespace {

constexpr const wchar_t* kClassName = L"KorrinRecorderWindow";

Win32ReceivedInput button(Win32ReceivedInput::Kind kind, unsigned int code) {
  return {qpc_ns(), kind, code, 0, false};
}

// Messages that arrive before open() has stored the recorder in the user data, such as those sent
// during creation, find a null pointer and get default handling. Recorded messages return 0
// without reaching DefWindowProcW, so Alt+F4 is noted as keys and does not close the window.
LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<Win32RecorderWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  using Kind = Win32ReceivedInput::Kind;
  if (self != nullptr) {
    switch (message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
      case WM_KEYUP:
      case WM_SYSKEYUP: {
        const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        // Bits 16 to 23 of lparam hold the scan code. Bit 30 says the key was down before this
        // message; it is also set on every release, so it counts as a repeat only for a press.
        self->record(
            {qpc_ns(), down ? Kind::KeyDown : Kind::KeyUp, static_cast<unsigned int>(wparam),
             static_cast<unsigned int>((lparam >> 16) & 0xFF), down && (lparam & (1 << 30)) != 0});
        return 0;
      }
      case WM_LBUTTONDOWN:
        self->record(button(Kind::ButtonDown, 0));
        return 0;
      case WM_LBUTTONUP:
        self->record(button(Kind::ButtonUp, 0));
        return 0;
      case WM_MBUTTONDOWN:
        self->record(button(Kind::ButtonDown, 1));
        return 0;
      case WM_MBUTTONUP:
        self->record(button(Kind::ButtonUp, 1));
        return 0;
      case WM_RBUTTONDOWN:
        self->record(button(Kind::ButtonDown, 2));
        return 0;
      case WM_RBUTTONUP:
        self->record(button(Kind::ButtonUp, 2));
        return 0;
      default:
        break;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

std::int64_t qpc_ns() {
  static const long long frequency = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  // Whole seconds and the remainder are scaled apart, because counter * 1000000000 would overflow
  // 64 bits after about 15 minutes at 10 MHz. At that frequency a counter of 25000001 gives
  // 2000000000 + 500000100 ns.
  return counter.QuadPart / frequency * 1000000000LL +
         counter.QuadPart % frequency * 1000000000LL / frequency;
}

std::unique_ptr<Win32RecorderWindow> Win32RecorderWindow::open() {
  std::unique_ptr<Win32RecorderWindow> self(new Win32RecorderWindow);
  std::promise<HWND> created;
  auto window_created = created.get_future();
  Win32RecorderWindow* raw = self.get();
  self->thread_ = std::thread([raw, &created] {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = kClassName;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassW(&window_class);
    HWND window = CreateWindowExW(0, kClassName, L"recorder", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window != nullptr) {
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(raw));
      // Stored before the promise is fulfilled, so it is visible to the opening thread once get()
      // returns. It stays 0 when creation fails, and the destructor then posts nothing.
      raw->thread_id_ = GetCurrentThreadId();
    }
    created.set_value(window);
    if (window == nullptr) return;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // A window can only be destroyed by the thread that created it, so this happens here after the
    // loop and not in the destructor.
    DestroyWindow(window);
  });
  self->window_ = window_created.get();
  if (self->window_ == nullptr) {
    self->thread_.join();
    return nullptr;
  }
  self->take_foreground();
  return self;
}

Win32RecorderWindow::~Win32RecorderWindow() {
  if (thread_id_ != 0) PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
  if (thread_.joinable()) thread_.join();
}

void Win32RecorderWindow::take_foreground() {
  HWND window = static_cast<HWND>(window_);
  // The middle of the 400 by 300 window at the screen's origin, so that clicks played afterwards
  // land in it.
  SetCursorPos(200, 150);
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
}

std::vector<Win32ReceivedInput> Win32RecorderWindow::inputs() const {
  std::lock_guard lock(mutex_);
  return inputs_;
}

void Win32RecorderWindow::record(const Win32ReceivedInput& input) {
  std::lock_guard lock(mutex_);
  inputs_.push_back(input);
}

}  // namespace korrin::tools
