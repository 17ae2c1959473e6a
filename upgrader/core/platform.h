#pragma once
// What upgrader asks of the operating system. The core decides what to do and in which order;
// a backend only carries out one call at a time. Every path is UTF-8 text.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace upgrader {

enum class ProcessWait {
  // The process ran the expected program and has ended.
  Ended,
  // The process could not be opened: it has already ended, or access was refused.
  NotOpened,
  // The id now belongs to another program, so the one we waited for has already ended.
  OtherProgram,
};

enum class WriteProbe { Opened, Busy, Failed };

// The exit code of a program that ran, or the system's text for why it could not be started.
struct RunOutcome {
  std::optional<int> exit_code;
  std::string error;
};

struct VersionRecord {
  std::string display_version;
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Waits without a time limit for process `pid` to end. When `program` is given, a process that
  // runs another executable is not waited for.
  virtual ProcessWait wait_for_process(std::uint32_t pid,
                                       const std::optional<std::string>& program) = 0;
  // Whether the file's information can be read (it exists in any form).
  virtual bool exists(const std::string& path) = 0;
  virtual bool is_regular_file(const std::string& path) = 0;
  // Opens the file for reading and writing and closes it at once; Busy while another process
  // holds it (a running program's executable).
  virtual WriteProbe probe_write(const std::string& path) = 0;
  // Lowercase hex SHA-256 of the file's bytes, or nothing when it cannot be read.
  virtual std::optional<std::string> sha256_of(const std::string& path) = 0;
  // Empty when the platform trusts the installer to run, else the reason it does not.
  virtual std::string untrusted_reason(const std::string& path) = 0;
  // Runs `program` with `args` and waits for it. The last argument is passed raw, unquoted.
  virtual RunOutcome run_and_wait(const std::string& program,
                                  const std::vector<std::string>& args) = 0;
  // Opens the installer the way the desktop opens a file the user double-clicks.
  virtual bool open_interactively(const std::string& path) = 0;
  // Writes the version into every existing installation record; missing ones are skipped.
  virtual void write_version_record(const VersionRecord& record) = 0;
  virtual void notify_shell() = 0;
  // Starts the program with no arguments in its own folder and does not wait; empty on success,
  // else the system's text.
  virtual std::string start_detached(const std::string& path) = 0;
  virtual void delete_file(const std::string& path) = 0;
  // A message the user sees.
  virtual void show_error(const std::string& text) = 0;
  // A line for the standard error stream only.
  virtual void log(const std::string& text) = 0;
  virtual void sleep(std::chrono::milliseconds duration) = 0;
  virtual std::chrono::steady_clock::time_point now() = 0;
};

}  // namespace upgrader
