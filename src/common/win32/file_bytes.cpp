#include "common/file_bytes.h"

#include <windows.h>

#include "common/win32/windows_error.h"

namespace korrin {
namespace {

// Closes the handle on every path out; a mapped view outlives it.
struct FileHandle {
  HANDLE value = INVALID_HANDLE_VALUE;
  ~FileHandle() {
    if (value != INVALID_HANDLE_VALUE && value != nullptr) CloseHandle(value);
  }
};

// Opens a file to be read whole and tells its size (0 when the system reports none); a folder
// is refused.
std::error_code open_whole(const std::filesystem::path& path, FileHandle& file, bool& regular,
                           std::size_t& size) {
  file.value = CreateFileW(path.wstring().c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file.value == INVALID_HANDLE_VALUE) return last_windows_error();
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.value, &info)) return last_windows_error();
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    return std::make_error_code(std::errc::is_a_directory);
  regular = GetFileType(file.value) == FILE_TYPE_DISK;
  size = regular ? (static_cast<std::size_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow : 0;
  return {};
}

// Reads what is left of an open file; `size_hint` is how much is expected (0 when unknown).
std::error_code read_handle_bytes(HANDLE file, std::size_t size_hint,
                                  std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> content(size_hint + 1);
  std::size_t filled = 0;
  while (true) {
    if (filled == content.size()) content.resize(content.size() * 2);
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(content.size() - filled, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(file, content.data() + filled, want, &got, nullptr)) {
      if (GetLastError() == ERROR_BROKEN_PIPE) break;  // the writer closed its end
      return last_windows_error();
    }
    if (got == 0) break;
    filled += got;
  }
  content.resize(filled);
  bytes = std::move(content);
  return {};
}

}  // namespace

std::error_code read_file_bytes(const std::filesystem::path& path,
                                std::vector<std::uint8_t>& bytes) {
  FileHandle file;
  bool regular = false;
  std::size_t size = 0;
  if (const std::error_code e = open_whole(path, file, regular, size)) return e;
  return read_handle_bytes(file.value, size, bytes);
}

MappedFile::~MappedFile() {
  if (mapping_) UnmapViewOfFile(mapping_);
}

// Windows refuses to shorten a file while a view of it is mapped, so a mapped file cannot lose
// pages under the reader.
std::error_code MappedFile::open(const std::filesystem::path& path) {
  FileHandle file;
  bool regular = false;
  std::size_t size = 0;
  if (const std::error_code e = open_whole(path, file, regular, size)) return e;
  void* view = nullptr;
  if (regular && size > 0) {
    FileHandle section;
    section.value = CreateFileMappingW(file.value, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (section.value != nullptr) view = MapViewOfFile(section.value, FILE_MAP_READ, 0, 0, size);
  }
  std::vector<std::uint8_t> content;
  if (view == nullptr) {
    if (const std::error_code e = read_handle_bytes(file.value, size, content)) return e;
  }

  if (mapping_) UnmapViewOfFile(mapping_);
  mapping_ = view;
  mapped_size_ = view ? size : 0;
  read_ = std::move(content);
  return {};
}

}  // namespace korrin
