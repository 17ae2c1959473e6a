/*
 * Finds the running program's folder through /proc/self/exe, or falls back to the current
 * directory.
 */
#include "platform/executable_dir.h"

namespace korrin::platform {

std::filesystem::path executable_dir() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path(error) : exe.parent_path();
}

}  // namespace korrin::platform
