#pragma once
// Reading a whole file into memory without exceptions: a folder, a file without read permission,
// a file that is gone or a read error of the disk all come back as the system's error code, and
// each caller words the failure its own way.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

namespace korrin {

// Fills `bytes` with the file's whole content. On failure returns the system's error and leaves
// `bytes` as it was.
std::error_code read_file_bytes(const std::filesystem::path& path,
                                std::vector<std::uint8_t>& bytes);

// A whole file seen in memory without copying it: a regular file's pages are mapped from the page
// cache, read-only and all at once, which spares the copy and the fault on every fresh page that
// reading into a buffer costs. Anything else (a pipe, a file whose size the system does not
// report) is read into memory instead.
//
// A mapped file that another program shortens while it is mapped raises SIGBUS when a lost page
// is touched: a program that maps files it does not own handles that signal.
class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  // Maps (or reads) the file at `path`; on failure returns the system's error and leaves this as
  // it was.
  std::error_code open(const std::filesystem::path& path);
  std::span<const std::uint8_t> bytes() const {
    if (mapping_) return {static_cast<const std::uint8_t*>(mapping_), mapped_size_};
    return read_;
  }

 private:
  void* mapping_ = nullptr;
  std::size_t mapped_size_ = 0;
  std::vector<std::uint8_t> read_;  // the content when it could not be mapped
};

// The bytes of a text file seen as its text.
inline std::string_view text_of(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace korrin
