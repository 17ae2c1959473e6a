#include "common/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace korrin {
namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

// Closes the descriptor on every path out; a mapping outlives it.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens a file to be read whole and tells what it is; a folder is refused.
std::error_code open_whole(const std::filesystem::path& path, Descriptor& file, struct stat& info) {
  file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) return last_error();
  if (::fstat(file.fd, &info) != 0) return last_error();
  if (S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::is_a_directory);
  return {};
}

// The size the system reports, 0 when it reports none.
std::size_t reported_size(const struct stat& info) {
  return info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
}

// Reads what is left of an open descriptor; `size_hint` is how much is expected (0 when
// unknown). On failure returns the system's error and leaves `bytes` as it was.
std::error_code read_descriptor_bytes(int fd, std::size_t size_hint,
                                      std::vector<std::uint8_t>& bytes) {
  // The size is a hint only: the file may change while it is read, and some files report 0.
  std::vector<std::uint8_t> content(size_hint + 1);
  std::size_t filled = 0;
  while (true) {
    if (filled == content.size()) content.resize(content.size() * 2);
    const ssize_t n = ::read(fd, content.data() + filled, content.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return last_error();
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  content.resize(filled);
  bytes = std::move(content);
  return {};
}

}  // namespace

std::error_code read_file_bytes(const std::filesystem::path& path,
                                std::vector<std::uint8_t>& bytes) {
  Descriptor file;
  struct stat info {};
  if (const std::error_code e = open_whole(path, file, info)) return e;
  return read_descriptor_bytes(file.fd, reported_size(info), bytes);
}

MappedFile::~MappedFile() {
  if (mapping_) ::munmap(mapping_, mapped_size_);
}

std::error_code MappedFile::open(const std::filesystem::path& path) {
  Descriptor file;
  struct stat info {};
  if (const std::error_code e = open_whole(path, file, info)) return e;
  const std::size_t size = reported_size(info);
  void* mapping = MAP_FAILED;
  if (S_ISREG(info.st_mode) && size > 0)
    mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.fd, 0);
  const bool mapped = mapping != MAP_FAILED;
  std::vector<std::uint8_t> content;
  if (!mapped) {
    if (const std::error_code e = read_descriptor_bytes(file.fd, size, content)) return e;
  }

  if (mapping_) ::munmap(mapping_, mapped_size_);
  mapping_ = mapped ? mapping : nullptr;
  mapped_size_ = mapped ? size : 0;
  read_ = std::move(content);
  return {};
}

}  // namespace korrin
