#include "common/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace korrin {
namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

// Closes the descriptor on every path out.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::error_code read_file_bytes(const std::filesystem::path& path,
                                std::vector<std::uint8_t>& bytes) {
  const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return last_error();
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return last_error();
  if (S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::is_a_directory);

  // The size is a hint only: the file may change while it is read, and some files report 0.
  std::vector<std::uint8_t> content(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0) +
                                    1);
  std::size_t filled = 0;
  while (true) {
    if (filled == content.size()) content.resize(content.size() * 2);
    const ssize_t n = ::read(file.fd, content.data() + filled, content.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return last_error();
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  content.resize(filled);
  bytes = std::move(content);
  return {};
}

}  // namespace korrin
