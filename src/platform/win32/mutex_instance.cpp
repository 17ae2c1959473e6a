/*
 * The claim rests on whether a named mutex exists, not on waiting for it: claim() creates it and
 * learns from the error code whether another process came first. A start that lost then calls
 * ask_owner_to_activate(), which walks the desktop's windows, picks one by executable path and
 * title, and brings it to the front. The mutex itself carries no message to the owner.
 */
#include "platform/win32/mutex_instance.h"

#include <windows.h>

#include "common/win32/wide_text.h"
#include "common/win32/windows_error.h"

namespace korrin::platform::win32 {
namespace {

using korrin::win32::narrow;
using korrin::win32::widen;

constexpr DWORD kImagePathLimit = 512;
constexpr int kTitleLimit = 256;

std::wstring own_executable_path() {
  std::wstring path(kImagePathLimit, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), kImagePathLimit);
  // A length that fills the buffer means a cut-off path. It counts as unknown, and
  // ask_owner_to_activate() then returns false without searching.
  if (length == 0 || length >= kImagePathLimit) return {};
  path.resize(length);
  return path;
}

std::wstring process_image_path(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return {};
  std::wstring path(kImagePathLimit, L'\0');
  DWORD length = kImagePathLimit;
  const bool read = QueryFullProcessImageNameW(process, 0, path.data(), &length) != 0;
  CloseHandle(process);
  if (!read) return {};
  path.resize(length);
  return path;
}

struct Search {
  std::wstring executable;
  std::wstring title;
  HWND found = nullptr;
};

bool qualifies(HWND window, const Search& search) {
  // Rules out child windows and windows owned by another, such as a dialog with the same title.
  if (GetAncestor(window, GA_ROOT) != window || GetWindow(window, GW_OWNER) != nullptr)
    return false;
  if (!IsWindowVisible(window) && !IsIconic(window)) return false;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  const std::wstring image = process_image_path(pid);
  if (image.empty() || normalized_executable_path(image) != search.executable) return false;
  wchar_t title[kTitleLimit] = {};
  const int length = GetWindowTextW(window, title, kTitleLimit);
  return std::wstring(title, static_cast<std::size_t>(length > 0 ? length : 0)) == search.title;
}

BOOL CALLBACK consider_window(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<Search*>(context);
  if (!qualifies(window, *search)) return TRUE;
  search->found = window;
  // FALSE ends the enumeration, so a later match cannot replace this one.
  return FALSE;
}

void bring_forward(HWND window) {
  ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
  DWORD pid = 0;
  const DWORD window_thread = GetWindowThreadProcessId(window, &pid);
  AllowSetForegroundWindow(pid);
  const DWORD self = GetCurrentThreadId();
  // Windows may refuse a focus change from a background process; sharing the input state of the
  // window's thread gets round that. A thread cannot attach to itself, hence the other branch.
  if (window_thread != 0 && window_thread != self) {
    AttachThreadInput(self, window_thread, TRUE);
    BringWindowToTop(window);
    SetForegroundWindow(window);
    AttachThreadInput(self, window_thread, FALSE);
  } else {
    BringWindowToTop(window);
    SetForegroundWindow(window);
  }
}

}  // namespace

// For example, "\\?\C:/Games/app.exe" becomes "C:\Games\app.exe".
std::wstring normalized_executable_path(std::wstring path) {
  while (path.starts_with(L"\\\\?\\")) path.erase(0, 4);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

MutexInstanceClaim::MutexInstanceClaim(const std::string& identifier, std::string main_window_title)
    : mutex_name_(widen("Local\\" + identifier + ".single-instance")),
      title_(widen(main_window_title)) {}

InstanceClaim::Outcome MutexInstanceClaim::claim() {
  HANDLE mutex = CreateMutexW(nullptr, TRUE, mutex_name_.c_str());
  // Read at once, before another call can overwrite it: an existing mutex still yields a valid
  // handle, and only this code tells the two cases apart.
  const DWORD error = GetLastError();
  if (mutex == nullptr) {
    unavailable_reason_ = windows_error_text(error);
    return Outcome::Unavailable;
  }
  if (error == ERROR_ALREADY_EXISTS) {
    // A handle left open here would keep the name alive after the owner exits, and later starts
    // would still find it taken.
    CloseHandle(mutex);
    return Outcome::HeldElsewhere;
  }
  // Kept for the life of the process: the system releases it when the process ends.
  mutex_ = mutex;
  return Outcome::Owned;
}

bool MutexInstanceClaim::ask_owner_to_activate() {
  Search search{normalized_executable_path(own_executable_path()), title_};
  if (search.executable.empty()) return false;
  EnumWindows(consider_window, reinterpret_cast<LPARAM>(&search));
  if (search.found == nullptr) return false;
  bring_forward(search.found);
  return true;
}

void MutexInstanceClaim::release() {
  if (mutex_ == nullptr) return;
  ReleaseMutex(mutex_);
  CloseHandle(mutex_);
  // Makes a second release() do nothing and lets claim() be called again.
  mutex_ = nullptr;
}

}  // namespace korrin::platform::win32
