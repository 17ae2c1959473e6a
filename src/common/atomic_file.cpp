/*
 * Fills and syncs a uniquely named temporary file, then renames it over the target, so readers
 * find either the old content or the new.
 */
#include "common/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace korrin {
namespace {

Error os_error() { return Error{std::strerror(errno)}; }

}  // namespace

Status write_file_atomically(const std::filesystem::path& target,
                             std::span<const std::uint8_t> bytes) {
  std::random_device rd;
  // Being a sibling of the target keeps the rename within one directory; O_EXCL below turns a name
  // collision into an error instead of overwriting another writer's file.
  const std::filesystem::path temp =
      target.string() + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(rd());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return os_error();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Captured first, since close and unlink may change errno.
      const Error e = os_error();
      ::close(fd);
      ::unlink(temp.c_str());
      return e;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const Error e = os_error();
    ::unlink(temp.c_str());
    return e;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const Error e = os_error();
    ::unlink(temp.c_str());
    return e;
  }
  return ok_status();
}

}  // namespace korrin
