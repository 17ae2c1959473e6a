/*
 * Stands in for the operating system with scripted answers and a record of what was asked. Waits,
 * runs, opens, version records, shell notices, starts, deletions and sleeps go into one list of
 * calls in the order they happen, while errors and log lines have lists of their own. Time is
 * simulated: sleeping only advances a counter from which the clock is read, so timeouts pass
 * without real delay.
 */
#include "fake/recording_platform.h"

namespace upgrader {

ProcessWait RecordingPlatform::wait_for_process(std::uint32_t pid,
                                                const std::optional<std::string>& program) {
  calls.push_back("wait " + std::to_string(pid) + " " + program.value_or("-"));
  return process_wait;
}

bool RecordingPlatform::exists(const std::string& path) { return files.count(path) > 0; }

bool RecordingPlatform::is_regular_file(const std::string& path) { return exists(path); }

// Reports Busy for the scripted number of probes and Opened from then on. Probes are only counted
// and do not appear in calls.
WriteProbe RecordingPlatform::probe_write(const std::string&) {
  ++probes;
  if (busy_probes > 0) {
    --busy_probes;
    return WriteProbe::Busy;
  }
  return WriteProbe::Opened;
}

// Digests are kept apart from files, so a path can exist and still have no readable digest.
std::optional<std::string> RecordingPlatform::sha256_of(const std::string& path) {
  auto it = digests.find(path);
  if (it == digests.end()) return std::nullopt;
  return it->second;
}

std::string RecordingPlatform::untrusted_reason(const std::string&) { return untrusted; }

RunOutcome RecordingPlatform::run_and_wait(const std::string& program,
                                           const std::vector<std::string>& args) {
  std::string line = "run " + program;
  for (const auto& arg : args) line += " " + arg;
  calls.push_back(line);
  // Outcomes are used up in order, but the last one stays and answers every later run. One failing
  // outcome therefore fails all retries. The queue must hold at least one entry, since front() on
  // an empty one is undefined.
  RunOutcome outcome = run_outcomes.front();
  if (run_outcomes.size() > 1) run_outcomes.pop_front();
  return outcome;
}

bool RecordingPlatform::open_interactively(const std::string& path) {
  calls.push_back("open " + path);
  return opens;
}

void RecordingPlatform::write_version_record(const VersionRecord& record) {
  calls.push_back("record " + record.display_version);
  records.push_back(record);
}

void RecordingPlatform::notify_shell() { calls.push_back("notify"); }

std::string RecordingPlatform::start_detached(const std::string& path) {
  calls.push_back("start " + path);
  return start_error;
}

void RecordingPlatform::delete_file(const std::string& path) {
  calls.push_back("delete " + path);
  // Later existence checks see the file as gone, as they would after a real deletion.
  files.erase(path);
}

void RecordingPlatform::show_error(const std::string& text) { errors.push_back(text); }

void RecordingPlatform::log(const std::string& text) { log_lines.push_back(text); }

void RecordingPlatform::sleep(std::chrono::milliseconds duration) {
  calls.push_back("sleep " + std::to_string(duration.count()));
  slept += duration;
}

std::chrono::steady_clock::time_point RecordingPlatform::now() {
  // The clock moves only through sleep(), so a polling loop that never sleeps would never reach
  // its time limit here.
  return std::chrono::steady_clock::time_point{} + slept;
}

}  // namespace upgrader
