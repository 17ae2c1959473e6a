#pragma once
// The system's own text for a Windows error code, in UTF-8, without the trailing line break.
#include <windows.h>

#include "common/win32/wide_text.h"

#include <string>
#include <system_error>

namespace korrin {

inline std::string windows_error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length ? std::wstring(buffer, length) : std::wstring();
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                           text.back() == L'.'))
    text.pop_back();
  if (text.empty()) return "error " + std::to_string(code);
  return win32::narrow(text);
}

// Windows error codes as std::error_code, with the system's text as message().
class WindowsErrorCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "windows"; }
  std::string message(int code) const override {
    return windows_error_text(static_cast<DWORD>(code));
  }
};

inline std::error_code windows_error(DWORD code) {
  static const WindowsErrorCategory category;
  return {static_cast<int>(code), category};
}

inline std::error_code last_windows_error() { return windows_error(GetLastError()); }

}  // namespace korrin
