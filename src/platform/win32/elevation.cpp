/*
 * Reads the elevation field of the process's own access token, keeping the call's result aside so
 * that the handle is closed either way.
 */
#include "platform/win32/elevation.h"

#include <windows.h>

namespace korrin::platform::win32 {

bool process_is_elevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  const bool read =
      GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) != 0;
  CloseHandle(token);
  return read && elevation.TokenIsElevated != 0;
}

}  // namespace korrin::platform::win32
