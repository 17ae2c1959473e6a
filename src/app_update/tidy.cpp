/*
 * Takes a snapshot of the names in the update folder, then examines and unlinks each one through
 * the same open descriptor. The name picks the rule: the part marker is tested first, then the
 * upgrader prefix with a whole process id, and whatever is left falls under the installer age
 * limit. Ages are modification times measured against the caller's `now`.
 */
#include "app_update/tidy.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <vector>

namespace korrin::app_update {
namespace {

using std::chrono::hours;
using std::chrono::minutes;

// Longer than the longest download may take.
constexpr minutes kStaleTemporary{15};
constexpr hours kOldInstaller{7 * 24};

// "upgrader-412.exe" gives 412; "upgrader-" and "upgrader-12x" give nothing and so are judged by
// age.
std::optional<pid_t> upgrader_copy_pid(const std::string& name) {
  const std::string prefix = kUpgraderCopyPrefix;
  if (!name.starts_with(prefix)) return std::nullopt;
  std::string_view digits = std::string_view(name).substr(prefix.size());
  if (digits.ends_with(".exe")) digits.remove_suffix(4);
  pid_t pid = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  // kill() treats 0 and negative numbers as process groups, so they must not pass as ids.
  if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) return std::nullopt;
  return pid;
}

// Signal 0 delivers nothing and only checks the target; EPERM means the process exists but may not
// be signalled.
bool process_alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

std::vector<std::string> names_in(int dir_fd) {
  std::vector<std::string> names;
  // closedir also closes the descriptor given to fdopendir, so a duplicate goes in and the
  // caller's stays open.
  const int copy = ::dup(dir_fd);
  if (copy < 0) return names;
  DIR* listing = ::fdopendir(copy);
  if (!listing) {
    ::close(copy);
    return names;
  }
  while (const dirent* entry = ::readdir(listing)) names.emplace_back(entry->d_name);
  ::closedir(listing);
  return names;
}

}  // namespace

void tidy_update_dir(const UpdateDir& dir, const std::string& keep,
                     std::chrono::system_clock::time_point now) {
  for (const std::string& name : names_in(dir.fd())) {
    struct stat info;
    // Links are examined themselves, not their targets, so the regular-file test drops them along
    // with "." and "..".
    if (name == keep || ::fstatat(dir.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode))
      continue;
    const auto age = now - std::chrono::system_clock::from_time_t(info.st_mtime);
    bool remove;
    if (name.find(kPartMarker) != std::string::npos) {
      remove = age > kStaleTemporary;
    } else if (auto pid = upgrader_copy_pid(name)) {
      remove = !process_alive(*pid);
    } else {
      remove = age > kOldInstaller;
    }
    if (remove) ::unlinkat(dir.fd(), name.c_str(), 0);
  }
}

}  // namespace korrin::app_update
