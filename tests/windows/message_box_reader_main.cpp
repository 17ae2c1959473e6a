// Waits up to 60 s for a message box with the given caption (UTF-8), prints its text as UTF-8
// and presses its OK button: the update chain test reads upgrader's messages this way. The caption
// is read as UTF-16 (wmain): the narrow arguments come in the system's code page, which need not
// hold it.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct Search {
  std::wstring caption;
  HWND found = nullptr;
};

BOOL CALLBACK consider(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<Search*>(context);
  wchar_t title[256] = {};
  GetWindowTextW(window, title, 256);
  if (IsWindowVisible(window) && search->caption == title) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  Search search{argv[1]};
  for (int i = 0; i < 600 && search.found == nullptr; ++i) {
    EnumWindows(consider, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) Sleep(100);
  }
  if (search.found == nullptr) return 1;
  wchar_t text[1024] = {};
  GetDlgItemTextW(search.found, 0xFFFF, text, 1024);  // the message box's static text
  char utf8[4096] = {};
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
  std::printf("%s\n", utf8);
  PostMessageW(search.found, WM_COMMAND, IDOK, 0);
  return 0;
}
