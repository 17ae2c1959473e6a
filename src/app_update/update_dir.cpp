/*
 * Walks from the cache home down to the update folder, opening each of the two lower levels
 * through its parent's descriptor and closing the parent right after. The finished object owns the
 * last descriptor and closes it when destroyed. A failure at any level closes what was opened and
 * returns the reason as text.
 */
#include "app_update/update_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace korrin::app_update {
namespace {

namespace fs = std::filesystem;

Error failure(const std::string& reason) { return Error{kCreateDirFailed + reason}; }

// Opens (creating it when missing) the folder `name` inside `parent`, refusing links and
// folders of other users. Returns the descriptor or -1 with `reason` set.
int open_own_folder(int parent, const char* name, std::string& reason) {
  // An existing entry is fine here; the open and the owner check below decide whether it is
  // acceptable. The mode applies only to a folder made now.
  if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) {
    reason = std::strerror(errno);
    return -1;
  }
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return -1;
  }
  struct stat info;
  // Asking the open descriptor, not the name, means the folder checked is the very one used
  // afterwards.
  if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) {
    reason = std::string(name) + " 不属于当前用户";
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

fs::path UpdateDir::default_cache_home() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // A relative XDG_CACHE_HOME is ignored. With HOME unset or empty too, the result is "/.cache".
  if (cache && *cache == '/') return cache;
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/") / ".cache";
}

Result<UpdateDir> UpdateDir::open(const fs::path& cache_home) {
  std::error_code error;
  fs::create_directories(cache_home, error);
  if (error) return failure(error.message());
  // Unlike the two levels below, the cache home itself may be a link.
  const int base = ::open(cache_home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (base < 0) return failure(std::strerror(errno));
  std::string reason;
  const int app = open_own_folder(base, "korrin-tool", reason);
  ::close(base);
  if (app < 0) return failure(reason);
  const int updates = open_own_folder(app, "updates", reason);
  ::close(app);
  if (updates < 0) return failure(reason);
  // Nobody else may list, plant or swap files here.
  if (::fchmod(updates, 0700) != 0) {
    // The text is taken before close(), which may change errno.
    reason = std::strerror(errno);
    ::close(updates);
    return failure(reason);
  }
  return UpdateDir(updates, cache_home / "korrin-tool" / "updates");
}

// The source is left with -1, so just one of the two objects closes the descriptor.
UpdateDir::UpdateDir(UpdateDir&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

UpdateDir::~UpdateDir() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace korrin::app_update
