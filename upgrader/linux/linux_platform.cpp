/*
 * Answers the upgrader's platform calls with Linux system calls: pidfds for waiting, plain opens
 * for probing, OpenSSL for hashing and posix_spawn for starting programs. Both ways of starting a
 * program go through spawn(); run_and_wait then collects the exit status, while start_detached
 * gives the child its own session and returns at once. Failures come back as enum values, empty
 * optionals or error text, except that updating the record file gives up silently.
 */
#include "linux/linux_platform.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

extern char** environ;

namespace upgrader {
namespace {

namespace fs = std::filesystem;

// Closes its descriptor at the end of the scope. A negative value stands for a failed open and is
// left alone; copying is off because two owners would close the same number twice.
struct Fd {
  int fd = -1;
  explicit Fd(int value) : fd(value) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// The executable a process runs, without the mark the kernel adds once the file was replaced.
std::optional<fs::path> executable_of(std::uint32_t pid) {
  std::error_code error;
  auto exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  if (error) return std::nullopt;
  std::string text = exe.string();
  constexpr std::string_view kDeleted = " (deleted)";
  // A program replaced while it runs reads as "/opt/tool (deleted)"; cutting 10 characters gives
  // "/opt/tool", which still matches the path the caller knows.
  if (text.ends_with(kDeleted)) text.resize(text.size() - kDeleted.size());
  return fs::path(text);
}

// The /proc link is already resolved, so only `program` needs its symlinks followed. The weak form
// accepts a missing last part, so a file that has been removed can still match; an error counts as
// a different program.
bool same_file_path(const fs::path& running, const std::string& program) {
  std::error_code error;
  auto expected = fs::weakly_canonical(program, error);
  return !error && expected == running;
}

// Starts `argv[0]` in `folder`; its own session when detached. Empty on success.
std::string spawn(const std::vector<std::string>& args, const std::string& folder, bool detached,
                  pid_t* child) {
  // These pointers borrow the strings in `args`, and posix_spawn needs the null entry to find the
  // end of the list.
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // The change of folder happens in the child, so the upgrader keeps its own. It comes before the
  // exec, so a relative program path would be looked up from `folder`.
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  if (detached) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  // posix_spawn returns the error number instead of setting errno, and it does not search PATH.
  const int error = posix_spawn(child, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return error == 0 ? std::string() : std::strerror(error);
}

std::string to_hex(const unsigned char* bytes, unsigned length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned i = 0; i < length; ++i) {
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 15];
  }
  return hex;
}

}  // namespace

// A relative XDG_DATA_HOME is ignored like an unset one. With HOME=/home/u the result is
// /home/u/.local/share/korrin-tool/install-record; without HOME the path starts at the root
// folder.
fs::path LinuxPlatform::default_record_file() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  fs::path base =
      data_home && *data_home == '/'
          ? fs::path(data_home)
          : fs::path(std::getenv("HOME") ? std::getenv("HOME") : "/") / ".local" / "share";
  return base / "korrin-tool" / "install-record";
}

ProcessWait LinuxPlatform::wait_for_process(std::uint32_t pid,
                                            const std::optional<std::string>& program) {
  // A pidfd stays bound to the process it was opened for, so checking its executable afterwards
  // cannot be fooled by a process that takes over the id later.
  Fd process(static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0)));
  if (process.fd < 0) return ProcessWait::NotOpened;
  if (program) {
    auto running = executable_of(pid);
    if (!running) return ProcessWait::NotOpened;
    if (!same_file_path(*running, *program)) return ProcessWait::OtherProgram;
  }
  // A pidfd turns readable when its process ends, and that process need not be a child of ours.
  // The wait has no time limit; a signal merely restarts it.
  pollfd ended{process.fd, POLLIN, 0};
  while (::poll(&ended, 1, -1) < 0 && errno == EINTR) {
  }
  return ProcessWait::Ended;
}

// lstat looks at the link itself, so a dangling symlink still exists here, whereas is_regular_file
// follows links.
bool LinuxPlatform::exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

bool LinuxPlatform::is_regular_file(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// Without O_CREAT or O_TRUNC the probe neither creates the file nor changes its content.
WriteProbe LinuxPlatform::probe_write(const std::string& path) {
  Fd file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (file.fd >= 0) return WriteProbe::Opened;
  // A running program's executable cannot be opened for writing.
  return errno == ETXTBSY ? WriteProbe::Busy : WriteProbe::Failed;
}

std::optional<std::string> LinuxPlatform::sha256_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
  std::array<char, 65536> buffer;
  // The last short block makes read() fail yet still has bytes to hash: 70000 bytes arrive as
  // 65536 and then 4464, and the next pass gets 0 and stops.
  while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
    EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(in.gcount()));
  }
  // Reaching the end also sets the fail bit, so only the bad bit tells a read error, after which
  // the digest would cover just part of the file.
  if (in.bad()) return std::nullopt;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::nullopt;
  return to_hex(digest, length);
}

// Linux installers carry no signature; the digest handed over by the program is the check.
std::string LinuxPlatform::untrusted_reason(const std::string&) { return {}; }

// The exit code stays empty when the program could not be started or waited for. Exit status 3
// gives 3; death by signal 9 gives 137.
RunOutcome LinuxPlatform::run_and_wait(const std::string& program,
                                       const std::vector<std::string>& args) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_t child = 0;
  if (auto error = spawn(argv, {}, false, &child); !error.empty()) return {std::nullopt, error};
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return {std::nullopt, std::strerror(errno)};
  }
  // A killed installer counts as failed, with the shell's code for its signal.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), {}};
}

bool LinuxPlatform::open_interactively(const std::string& path) {
  return start_detached(path).empty();
}

// Updates an existing record and never creates one. Other lines keep their order, and the three
// version lines move to the end.
void LinuxPlatform::write_version_record(const VersionRecord& record) {
  std::ifstream in(record_file_);
  if (!in) return;
  std::ostringstream kept;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("DisplayVersion=") || line.starts_with("VersionMajor=") ||
        line.starts_with("VersionMinor="))
      continue;
    kept << line << '\n';
  }
  kept << "DisplayVersion=" << record.display_version << "\nVersionMajor=" << record.major
       << "\nVersionMinor=" << record.minor << '\n';
  const std::string text = kept.str();
  // The temporary file sits beside the record because rename replaces a file in one step only
  // within a single file system.
  const fs::path temporary = record_file_.string() + ".tmp-" + std::to_string(::getpid());
  Fd out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (out.fd < 0) return;
  // The data must reach the disk before the rename, or a crash could leave the new name with
  // incomplete content. On failure the old record stays as it was.
  const bool written =
      ::write(out.fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
      ::fsync(out.fd) == 0;
  std::error_code ignored;
  if (!written || std::rename(temporary.c_str(), record_file_.c_str()) != 0)
    fs::remove(temporary, ignored);
}

// Desktop menus watch their folders themselves; there is nothing to tell them.
void LinuxPlatform::notify_shell() {}

std::string LinuxPlatform::start_detached(const std::string& path) {
  pid_t child = 0;
  return spawn({path}, fs::path(path).parent_path().string(), true, &child);
}

void LinuxPlatform::delete_file(const std::string& path) { ::unlink(path.c_str()); }

void LinuxPlatform::show_error(const std::string& text) {
  std::fprintf(stderr, "Korrin工具更新: %s\n", text.c_str());
}

}  // namespace upgrader
