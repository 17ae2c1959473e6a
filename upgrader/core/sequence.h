#pragma once
// upgrader's whole run: wait for the program to end and its executable to be free, install the
// update silently (or hand it to the interactive installer), record the version and start the
// new program.
#include <string>
#include <vector>

#include "core/platform.h"

namespace upgrader {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitBadOptions = 2;

// `args` are the command-line arguments without the program name. Returns the exit code.
int run_upgrader(const std::vector<std::string>& args, Platform& platform);

}  // namespace upgrader
