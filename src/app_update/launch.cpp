/*
 * Hands a downloaded installer over to a separate upgrader process and asks the program to exit.
 * launch_app_update first confirms the installer, then copies the companion program into the
 * update directory and starts that copy with the process id, paths and digest it needs. The steps
 * that can fail without side effects on the running program come before dependents are closed, and
 * the exit is requested only after the copy has started.
 */
#include "app_update/launch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app_update/tidy.h"
#include "app_update/update_dir.h"

extern char** environ;

namespace korrin::app_update {
namespace {

namespace fs = std::filesystem;

// Only an installer a verified download of this process left directly in the update directory,
// still a regular file (not a link or a folder put in its place).
std::optional<std::string> verified_digest(const std::string& path, const LaunchEnv& env) {
  const fs::path installer(path);
  // Compares path text, so the installer must be named through cache_home exactly as the download
  // returned it; a subfolder does not match.
  if (installer.parent_path() != env.cache_home / "korrin-tool" / "updates") return std::nullopt;
  struct stat info;
  // lstat looks at the entry itself, whereas stat would follow a link and report its target.
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return env.verified.digest_of(path);
}

std::optional<fs::path> find_companion(const fs::path& folder, bool windows) {
  // Order is preference: the name with the platform suffix wins when both files exist.
  const std::vector<const char*> names =
      windows ? std::vector<const char*>{"upgrader-x86_64-pc-windows-msvc.exe", "upgrader.exe"}
              : std::vector<const char*>{"upgrader"};
  for (const char* name : names) {
    std::error_code error;
    // With the error_code overload a missing or unreadable entry counts as not found instead of
    // throwing.
    if (fs::is_regular_file(folder / name, error)) return folder / name;
  }
  return std::nullopt;
}

// Copies the companion into the update directory under a temporary name and renames it over
// any older copy of the same name. Empty on success, else the system's text.
std::string copy_companion(const fs::path& source, const UpdateDir& dir, const std::string& name) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return std::strerror(errno);
  const std::string temporary = "." + name + kPartMarker + std::to_string(::getpid());
  // The name depends only on the process id, so O_TRUNC lets a leftover from an earlier attempt be
  // overwritten.
  const int out = ::openat(dir.fd(), temporary.c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0700);
  std::string error;
  if (out < 0) error = std::strerror(errno);
  char buffer[65536];
  // Skipped altogether when the output could not be opened, since the error is already set then.
  while (error.empty()) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || ::write(out, buffer, static_cast<std::size_t>(n)) != n)
      error = std::strerror(errno);
  }
  ::close(in);
  if (out >= 0) {
    // Synced before the rename, so the final name is not given to data the system has failed to
    // store.
    if (error.empty() && ::fsync(out) != 0) error = std::strerror(errno);
    ::close(out);
    if (error.empty() && ::renameat(dir.fd(), temporary.c_str(), dir.fd(), name.c_str()) != 0)
      error = std::strerror(errno);
    // After any failure the temporary file is removed; an older copy under the final name stays as
    // it was.
    if (!error.empty()) ::unlinkat(dir.fd(), temporary.c_str(), 0);
  }
  return error;
}

}  // namespace

Status launch_app_update(const LaunchRequest& request, const LaunchEnv& env) {
  const auto digest = verified_digest(request.installer_path, env);
  if (!digest) return Error{kInstallerMissing};

  auto executable = env.own_executable();
  if (!executable) return Error{executable.error()};
  const fs::path program_dir = executable->parent_path();
  if (program_dir.empty()) return Error{"无法定位程序目录"};
  const auto companion = find_companion(program_dir, env.windows_names);
  if (!companion) return Error{"未找到 upgrader.exe，请先编译 upgrader 子项目"};

  auto dir = UpdateDir::open(env.cache_home);
  if (!dir) return Error{dir.error()};
  // The process id in the name gives each running instance its own copy.
  const std::string copy_name =
      kUpgraderCopyPrefix + std::to_string(env.pid) + (env.windows_names ? ".exe" : "");
  if (auto error = copy_companion(*companion, *dir, copy_name); !error.empty())
    return Error{"准备更新助手失败: " + error};

  // Asked last, after the preparations have succeeded and before anything is closed, so a refusal
  // leaves the program running as before.
  if (auto blocker = env.quit_blocker()) return Error{*blocker};
  env.close_dependents();

  std::string launch = executable->string();
  // Drops the four characters of the Windows long-path prefix: "\\?\C:\app\a.exe" becomes
  // "C:\app\a.exe". The install folder below is derived from the shortened text.
  if (launch.starts_with("\\\\?\\")) launch.erase(0, 4);
  // Flags and values alternate, so a missing version is passed as an empty string to keep the
  // pairs aligned. The digest is the one recorded at download time.
  const std::vector<std::string> args = {"--pid",         std::to_string(env.pid),
                                         "--installer",   request.installer_path,
                                         "--launch",      launch,
                                         "--install-dir", fs::path(launch).parent_path().string(),
                                         "--version",     request.version.value_or(""),
                                         "--sha256",      *digest};
  // An empty text means the process started; on an error the function returns here and no exit is
  // requested.
  if (auto error = env.start_detached(dir->path() / copy_name, args, dir->path()); !error.empty())
    return Error{"启动更新助手失败: " + error};
  env.request_exit();
  return ok_status();
}

// Starts the program without waiting for it. Returns an empty string on success, otherwise the
// system's error text.
std::string start_detached_process(const fs::path& program, const std::vector<std::string>& args,
                                   const fs::path& folder) {
  std::vector<std::string> all{program.string()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of `all`, so that vector must be complete before this loop and
  // stay unchanged until the spawn.
  for (auto& arg : all) argv.push_back(arg.data());
  // posix_spawn finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // Standard input becomes /dev/null, so the child does not read from the parent's terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // A session of its own detaches the child from the parent's terminal, so it can go on after the
  // program exits.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t child = 0;
  const int error = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns its error number directly, so errno is not consulted.
  return error == 0 ? std::string() : std::strerror(error);
}

}  // namespace korrin::app_update
