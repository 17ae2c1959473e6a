// A stand-in for the desktop program at start-up, for the single-instance tests: it runs the
// start-up guard with the Windows claim and, as the first instance, shows a minimised main window
// titled with the product name. It prints what happened as lines: "owner" once it runs,
// "restored" when its window is brought back, "handed-over" as a second start. The first
// instance ends when its window is closed or after 60 s.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/win32/mutex_instance.h"
#include "shell/app_identity.h"
#include "shell/single_instance_guard.h"

namespace {

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_SIZE && wparam == SIZE_RESTORED) {
    std::printf("restored\n");
    std::fflush(stdout);
  }
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace korrin;
  const bool relaunched = shell::has_relaunch_argument({argv, static_cast<std::size_t>(argc)});
  platform::win32::MutexInstanceClaim claim(shell::kAppIdentifier, shell::kProductName);
  const auto outcome = shell::run_single_instance_guard(
      claim, relaunched,
      [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); });
  if (outcome == shell::GuardOutcome::HandOver) {
    std::printf("handed-over\n");
    return 0;
  }

  WNDCLASSW window_class{};
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"KorrinInstanceProbe";
  RegisterClassW(&window_class);
  HWND window =
      CreateWindowExW(0, window_class.lpszClassName, L"Korrin\u5de5\u5177", WS_OVERLAPPEDWINDOW, 0,
                      0, 300, 200, nullptr, nullptr, window_class.hInstance, nullptr);
  ShowWindow(window, SW_SHOWMINIMIZED);
  std::printf("owner %llu\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
  std::fflush(stdout);
  SetTimer(window, 1, 60000, [](HWND w, UINT, UINT_PTR, DWORD) { DestroyWindow(w); });
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
