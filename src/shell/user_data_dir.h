#pragma once
// The per-user data folder of the program, where the desktop program and korrin-cli keep their
// files: on Linux $XDG_DATA_HOME, else ~/.local/share; on Windows the local application data
// folder; then the program's identifier.
#include <filesystem>

namespace korrin::shell {

std::filesystem::path user_data_dir();

}  // namespace korrin::shell
