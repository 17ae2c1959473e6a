#pragma once
// upgrader on a Linux desktop. The installation record that Windows keeps under the uninstall
// registry key is the file "install-record" in $XDG_DATA_HOME/korrin-tool (KEY=VALUE lines),
// created by the installer; messages go to the standard error stream.
#include <filesystem>

#include "core/standard_calls.h"

namespace upgrader {

class LinuxPlatform final : public StandardCalls {
 public:
  explicit LinuxPlatform(std::filesystem::path record_file)
      : record_file_(std::move(record_file)) {}

  // $XDG_DATA_HOME/korrin-tool/install-record, or below ~/.local/share without it.
  static std::filesystem::path default_record_file();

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

 private:
  std::filesystem::path record_file_;
};

}  // namespace upgrader
