#pragma once
// The per-user folder where the program keeps its files (positions, local scores, ...), held in
// the state registry. Tests and korrin-cli point it at a folder of their own.
#include <filesystem>

namespace korrin::shell {

struct AppDataDir {
  std::filesystem::path path;
};

}  // namespace korrin::shell
