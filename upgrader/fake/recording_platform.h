#pragma once
// A platform that does nothing but write down what it was asked, in order, on a virtual clock.
// Tests set the answers beforehand.
#include <deque>
#include <map>
#include <set>

#include "core/platform.h"

namespace upgrader {

class RecordingPlatform final : public Platform {
 public:
  // Answers.
  ProcessWait process_wait = ProcessWait::Ended;
  std::set<std::string> files;
  // probe_write answers Busy this many times, then Opened.
  int busy_probes = 0;
  std::map<std::string, std::string> digests;
  std::string untrusted;
  // One outcome per run; the last one repeats.
  std::deque<RunOutcome> run_outcomes{RunOutcome{0, {}}};
  bool opens = true;
  std::string start_error;

  // What happened, one line per call that changes something, e.g. "run /tmp/i /S /UPDATE /D=x".
  std::vector<std::string> calls;
  std::vector<std::string> errors;
  std::vector<std::string> log_lines;
  std::vector<VersionRecord> records;
  std::chrono::milliseconds slept{0};
  int probes = 0;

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
  void log(const std::string& text) override;
  void sleep(std::chrono::milliseconds duration) override;
  std::chrono::steady_clock::time_point now() override;
};

}  // namespace upgrader
