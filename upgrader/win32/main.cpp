// upgrader for Windows: a GUI-subsystem program without windows of its own.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include "core/sequence.h"
#include "win32/win32_platform.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  // Text that is not valid Unicode converts to empty, as "--version" requires.
  for (int i = 1; argv && i < count; ++i) args.push_back(upgrader::narrow(argv[i]));
  LocalFree(argv);
  upgrader::Win32Platform platform;
  return upgrader::run_upgrader(args, platform);
}
