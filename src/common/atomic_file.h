#pragma once
// Writing a whole file so that a crash never leaves half of it: the bytes go to a temporary
// name in the same folder, are flushed to disk, and the temporary file is renamed over the target.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "common/result.h"

namespace korrin {

// On failure the error is the operating system's text and the target is unchanged.
Status write_file_atomically(const std::filesystem::path& target,
                             std::span<const std::uint8_t> bytes);

}  // namespace korrin
