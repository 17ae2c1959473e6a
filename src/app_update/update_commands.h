#pragma once
// download_app_update and launch_app_update.
#include <functional>
#include <optional>
#include <string>

#include "shell/command_registry.h"

namespace korrin::app_update {

struct AppUpdateHooks {
  // Why the program may not quit for an update now, or nothing.
  std::function<std::optional<std::string>()> quit_blocker;
  // Closes the bubble windows and asks a running performance to stop.
  std::function<void()> close_dependents;
  // Ends the program with code 0.
  std::function<void()> request_exit;
};

void register_app_update_commands(shell::CommandRegistry& registry, AppUpdateHooks hooks);

}  // namespace korrin::app_update
