/*
 * Doubles a buffer until the program's own path fits, then drops the file name; when the system
 * gives no path, the current directory serves.
 */
#include "platform/executable_dir.h"

#include <windows.h>

#include <string>

namespace korrin::platform {

std::filesystem::path executable_dir() {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::filesystem::current_path();
    // A path that was cut off returns the full buffer size, so only a smaller length is complete.
    if (length < path.size()) {
      path.resize(length);
      return std::filesystem::path(path).parent_path();
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace korrin::platform
