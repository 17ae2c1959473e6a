/*
 * The Windows form of the atomic write: a new sibling file is written, flushed, closed and then
 * moved over the target.
 */
#include "common/atomic_file.h"

#include <windows.h>

#include <random>

#include "common/win32/windows_error.h"

namespace korrin {
namespace {

Error last_error() { return Error{windows_error_text(GetLastError())}; }

}  // namespace

Status write_file_atomically(const std::filesystem::path& target,
                             std::span<const std::uint8_t> bytes) {
  std::random_device rd;
  const std::wstring temp = target.wstring() + L".tmp-" + std::to_wstring(GetCurrentProcessId()) +
                            L"-" + std::to_wstring(rd());
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_error();
  std::size_t done = 0;
  while (done < bytes.size()) {
    // WriteFile takes a 32-bit length, so large content goes out in pieces of at most 1 GiB; 2.5
    // GiB takes at least three calls.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      // Read before the cleanup calls, which may set their own last error.
      const Error e = last_error();
      CloseHandle(file);
      DeleteFileW(temp.c_str());
      return e;
    }
    done += written;
  }
  if (!FlushFileBuffers(file)) {
    const Error e = last_error();
    CloseHandle(file);
    DeleteFileW(temp.c_str());
    return e;
  }
  // Closed before the move, because the handle was opened without delete sharing and would block
  // the rename.
  CloseHandle(file);
  if (!MoveFileExW(temp.c_str(), target.wstring().c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const Error e = last_error();
    DeleteFileW(temp.c_str());
    return e;
  }
  return ok_status();
}

}  // namespace korrin
