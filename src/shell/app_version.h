#pragma once
// The running version. The installer records the version it installed in the file "version"
// beside the executable; that is what the update check sends and the pages show, so a program
// updated in place knows its new version. A build that was never installed is kAppVersion.
#include <filesystem>
#include <string>

namespace korrin::shell {

// The recorded version in `program_dir`, or kAppVersion when there is none or it is not a
// plain version (letters, digits, ".", "+", "-"; at most 32 characters).
std::string read_app_version(const std::filesystem::path& program_dir);

}  // namespace korrin::shell
