#pragma once
// upgrader on Windows: process waits, the installer, the uninstall registry key, the shell and
// message boxes through Win32.
#include "core/standard_calls.h"

namespace upgrader {

class Win32Platform final : public StandardCalls {
 public:
  ProcessWait wait_for_process(std::uint32_t pid,
                               const std::optional<std::string>& program) override;
  bool exists(const std::string& path) override;
  bool is_regular_file(const std::string& path) override;
  WriteProbe probe_write(const std::string& path) override;
  std::optional<std::string> sha256_of(const std::string& path) override;
  std::string untrusted_reason(const std::string& path) override;
  RunOutcome run_and_wait(const std::string& program,
                          const std::vector<std::string>& args) override;
  bool open_interactively(const std::string& path) override;
  void write_version_record(const VersionRecord& record) override;
  void notify_shell() override;
  std::string start_detached(const std::string& path) override;
  void delete_file(const std::string& path) override;
  void show_error(const std::string& text) override;
};

// UTF-16 from the program's UTF-8 text and back; text that does not convert comes back empty.
std::wstring widen(const std::string& text);
std::string narrow(const std::wstring& text);

}  // namespace upgrader
