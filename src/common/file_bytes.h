#pragma once
// Reading a whole file into memory without exceptions: a folder, a file without read permission,
// a file that is gone or a read error of the disk all come back as the system's error code, and
// each caller words the failure its own way.
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace korrin {

// Fills `bytes` with the file's whole content. On failure returns the system's error and leaves
// `bytes` as it was.
std::error_code read_file_bytes(const std::filesystem::path& path,
                                std::vector<std::uint8_t>& bytes);

// The bytes of a text file seen as its text.
inline std::string_view text_of(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace korrin
