#pragma once
// A program started by a test or a benchmark on Windows: its standard output is read line by line
// on a thread of its own while the caller acts, and its exit code is waited for.
#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/win32/wide_text.h"

namespace korrin::tools {

// A path of this machine (the build's, as the tests are given it) as Windows reads it.
inline std::wstring windows_path(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return korrin::win32::widen(path);
}

class ChildProcess {
 public:
  using LineReader = std::function<void(const std::string&)>;

  // Starts `program` with `arguments` (each quoted); `on_line` gets every line of its output.
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               LineReader on_line) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    CreatePipe(&read_end, &write_end, &inherit, 0);
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    std::wstring command = L"\"" + windows_path(program) + L"\"";
    for (const std::string& argument : arguments)
      command += L" \"" + korrin::win32::widen(argument) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION info{};
    started_ = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                              &startup, &info) != 0;
    CloseHandle(write_end);
    if (started_) {
      CloseHandle(info.hThread);
      process_ = info.hProcess;
      pid_ = info.dwProcessId;
    }
    reader_ = std::thread([read_end, on_line = std::move(on_line)] {
      std::string pending;
      char buffer[4096];
      DWORD got = 0;
      while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        pending.append(buffer, got);
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
          std::string line = pending.substr(0, end);
          if (!line.empty() && line.back() == '\r') line.pop_back();
          pending.erase(0, end + 1);
          if (on_line) on_line(line);
        }
      }
      if (!pending.empty() && on_line) on_line(pending);
      CloseHandle(read_end);
    });
  }
  ~ChildProcess() {
    if (process_ != nullptr) {
      if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 1);
      CloseHandle(process_);
    }
    if (reader_.joinable()) reader_.join();
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return started_; }
  DWORD pid() const { return pid_; }
  // The exit code, or -1 when the program has not ended within `timeout_ms`. Once it has ended,
  // every line it printed has been handed to the reader.
  long wait(DWORD timeout_ms) {
    if (process_ == nullptr || WaitForSingleObject(process_, timeout_ms) != WAIT_OBJECT_0)
      return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    // Everything it printed has been read once its end of the pipe is closed.
    if (reader_.joinable()) reader_.join();
    return static_cast<long>(code);
  }

 private:
  bool started_ = false;
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
  std::thread reader_;
};

}  // namespace korrin::tools
