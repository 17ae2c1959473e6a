// A stand-in for the installed program in the update chain test: it writes one line to the file
// named by REPORT: the content of the "version" file beside it, its number of arguments and its
// working folder.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char**) {
  wchar_t own[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, own, MAX_PATH);
  std::wstring folder(own);
  folder.resize(folder.rfind(L'\\'));
  std::ifstream version_file((folder + L"\\version").c_str());
  std::string version;
  std::getline(version_file, version);
  wchar_t cwd[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, cwd);
  const char* report = std::getenv("REPORT");
  if (report == nullptr) return 2;
  char cwd_utf8[MAX_PATH * 3] = {};
  WideCharToMultiByte(CP_UTF8, 0, cwd, -1, cwd_utf8, sizeof cwd_utf8, nullptr, nullptr);
  std::ofstream(report) << version << ' ' << (argc - 1) << ' ' << cwd_utf8 << '\n';
  return 0;
}
