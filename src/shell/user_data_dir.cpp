/*
 * Works out the data folder from the environment without creating it; an empty XDG_DATA_HOME
 * counts as unset, and without HOME the temporary folder is the base.
 */
#include "shell/user_data_dir.h"

#include <cstdlib>

#include "shell/app_identity.h"

namespace korrin::shell {

std::filesystem::path user_data_dir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  const std::filesystem::path base = xdg && *xdg ? std::filesystem::path(xdg)
                                     : home      ? std::filesystem::path(home) / ".local" / "share"
                                                 : std::filesystem::temp_directory_path();
  return base / kAppIdentifier;
}

}  // namespace korrin::shell
