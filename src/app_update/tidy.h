#pragma once
// Keeps the update directory from growing: after a successful download it drops temporary files
// no download can still be writing, installers older than 7 days and copies of upgrader whose
// process has ended. Only regular files are touched; failures are ignored.
#include <chrono>
#include <string>

#include "app_update/update_dir.h"

namespace korrin::app_update {

// Temporary downloads carry this between the installer's name and a random suffix.
inline constexpr const char* kPartMarker = ".part-";
// The copies of upgrader are named this, the process id, and (on Windows) ".exe".
inline constexpr const char* kUpgraderCopyPrefix = "upgrader-";

void tidy_update_dir(const UpdateDir& dir, const std::string& keep,
                     std::chrono::system_clock::time_point now);

}  // namespace korrin::app_update
