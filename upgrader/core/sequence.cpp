/*
 * Carries out one upgrade through a Platform, from parsed arguments to exit code. It waits for the
 * old program to end and its executable to come free, then tries the silent install several times
 * if a folder is known. Success leads to cleanup, the version record and the start of the new
 * program; otherwise the installer is opened for the user. The installer's digest and trust are
 * checked anew before each start, and a refusal ends the whole run.
 */
#include "core/sequence.h"

#include <variant>

#include "core/options.h"
#include "core/text.h"

namespace upgrader {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kUnopenedProcessPause{2000};
constexpr milliseconds kUnlockPoll{200};
constexpr milliseconds kUnlockLimit{15000};
constexpr milliseconds kSettlePause{800};
constexpr milliseconds kRetryPause{1000};
constexpr int kSilentTries = 3;

// One run over borrowed options and platform; both must outlive it, since only references are
// kept.
class Run {
 public:
  Run(const Options& options, Platform& platform) : o_(options), p_(platform) {}

  int operator()() {
    wait_for_program();
    wait_for_unlock();
    p_.sleep(kSettlePause);
    if (!p_.is_regular_file(o_.installer)) return fail("安装包不存在: " + o_.installer);

    if (o_.install_dir) {
      std::string last_error;
      for (int attempt = 1; attempt <= kSilentTries; ++attempt) {
        if (attempt > 1) p_.sleep(kRetryPause);
        // A refusal returns at once and is not retried, nor does it fall through to the
        // interactive installer.
        if (auto refusal = refuse_untrusted()) return *refusal;
        last_error = install_silently();
        if (last_error.empty()) return finish();
      }
      p_.log("silent install failed: " + last_error + "\n");
    }
    return open_interactive_installer();
  }

 private:
  int fail(const std::string& message) {
    p_.show_error(message);
    return kExitFailed;
  }

  void wait_for_program() {
    // NotOpened may mean that access was refused while the program still runs, so a fixed pause
    // stands in for the wait. The other two results mean it has already ended.
    if (p_.wait_for_process(o_.pid, o_.launch) == ProcessWait::NotOpened)
      p_.sleep(kUnopenedProcessPause);
  }

  // The installer cannot replace the program while its executable is still in use. Only a busy
  // file is worth waiting for; any other failure will not go away by waiting.
  void wait_for_unlock() {
    if (!o_.launch || !p_.exists(*o_.launch)) return;
    const auto start = p_.now();
    // Running out of time is not an error: after 15000 ms, about 75 polls of 200 ms, the install
    // is tried anyway.
    while (p_.now() - start < kUnlockLimit) {
      if (p_.probe_write(*o_.launch) != WriteProbe::Busy) return;
      p_.sleep(kUnlockPoll);
    }
  }

  // Checked right before every start of the installer, so a file changed since the download
  // never runs.
  std::optional<int> refuse_untrusted() {
    // A file that cannot be read yields no digest, and an empty optional differs from every
    // string, so it is refused as well.
    if (p_.sha256_of(o_.installer) != o_.sha256) return fail("安装包校验失败");
    if (auto reason = p_.untrusted_reason(o_.installer); !reason.empty())
      return fail("安装包签名无效: " + reason);
    return std::nullopt;
  }

  // Empty on success, else the try's error text.
  std::string install_silently() {
    // The options may hold an empty folder, and "\" trims to one. Both are reported as a failed
    // try, so the installer never gets a bare "/D=".
    const std::string folder = trim_trailing_separators(*o_.install_dir);
    if (folder.empty()) return "安装目录无效";
    // The folder has to stay last, because run_and_wait() passes only the last argument unquoted.
    auto outcome = p_.run_and_wait(o_.installer, {"/S", "/UPDATE", "/D=" + folder});
    if (!outcome.exit_code) return "启动安装程序失败: " + outcome.error;
    if (*outcome.exit_code != 0) return "安装程序退出码 " + std::to_string(*outcome.exit_code);
    return {};
  }

  int open_interactive_installer() {
    // Looked up again because the silent tries may have taken a while and the file may be gone by
    // now.
    if (!p_.is_regular_file(o_.installer)) return fail("安装包不存在: " + o_.installer);
    if (auto refusal = refuse_untrusted()) return *refusal;
    // Success means only that the installer was opened. Its result is unknown, so finish() is not
    // run: the file stays, no version is recorded and the program is not started.
    return p_.open_interactively(o_.installer) ? kExitOk : fail("无法启动安装程序");
  }

  // Reached only after the installer exited with 0. A failure to start the program still makes the
  // run fail, although the update itself is in place by then.
  int finish() {
    p_.delete_file(o_.installer);
    const std::string version = trim_space(o_.version);
    if (!version.empty()) {
      // "1.12.3" is recorded with major 1 and minor 12.
      p_.write_version_record({version, version_major(version), version_minor(version)});
      p_.notify_shell();
    }
    if (!o_.launch) return kExitOk;
    if (!p_.is_regular_file(*o_.launch)) return fail("未找到程序: " + *o_.launch);
    if (auto error = p_.start_detached(*o_.launch); !error.empty())
      return fail("无法启动新版本: " + error);
    return kExitOk;
  }

  const Options& o_;
  Platform& p_;
};

}  // namespace

int run_upgrader(const std::vector<std::string>& args, Platform& platform) {
  auto parsed = parse_options(args);
  if (auto* bad = std::get_if<BadOptions>(&parsed)) {
    platform.show_error(bad->message);
    return kExitBadOptions;
  }
  return Run(std::get<Options>(parsed), platform)();
}

}  // namespace upgrader
