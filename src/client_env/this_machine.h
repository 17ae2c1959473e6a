#pragma once
// The environment report of the machine this program runs on.
#include "client_env/client_environment.h"
#include "client_env/linux_environment.h"

namespace korrin::client_env {

// The probes of this process: its environment variables and user, the desktop's text size
// setting, and the WebKitGTK library when this process has loaded one.
LinuxProbes this_machine_probes();

ClientEnvironment collect_this_machine();

}  // namespace korrin::client_env
