#pragma once
// What the program asks of the desktop besides windows and input: its own rights, a copy of
// itself with more rights, and the user's default handlers for links and settings.
#include <optional>
#include <string>

#include "common/result.h"

namespace korrin::platform {

struct OpenFailure {
  // True when the desktop has no handler at all for the address (no default browser).
  bool no_handler = false;
  // The system's own description of the failure.
  std::string message;
};

class System {
 public:
  virtual ~System() = default;

  // Whether injected input reaches the game (on Windows: the process token is elevated).
  virtual bool is_elevated() = 0;
  // Starts this program again with administrator rights and the single argument
  // "--relaunch-admin". Fails with the system's text (for example when the user refuses).
  virtual Status start_elevated_copy() = 0;

  // Opens an address with the user's default handler; nullopt on success.
  virtual std::optional<OpenFailure> open_uri(const std::string& uri) = 0;
  // Opens the desktop's settings page for default applications.
  virtual std::optional<OpenFailure> open_default_apps_settings() = 0;
};

}  // namespace korrin::platform
