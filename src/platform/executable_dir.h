#pragma once
// Where the running program's executable lies.
#include <filesystem>

namespace korrin::platform {

// The folder of the executable; the current folder when the system does not say.
std::filesystem::path executable_dir();

}  // namespace korrin::platform
